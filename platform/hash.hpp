// hash.hpp - FNV-1a, 64 bits: the hash an output file keeps of its bytes,
// the checksum of a journal's records and the identity of an input's bytes.
// Quick and well spread, not cryptographic: it tells a damaged or edited
// file from the one a run wrote, not a forged one.
#pragma once

#include <cstdint>
#include <string_view>

namespace equ {

inline constexpr std::uint64_t kFnv64Seed = 14695981039346656037ull;

// FNV-1a of bytes, going on from seed (the hash of what came before them).
constexpr std::uint64_t fnv64(std::string_view bytes, std::uint64_t seed = kFnv64Seed) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = seed;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

}  // namespace equ
