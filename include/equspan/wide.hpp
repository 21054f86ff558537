// wide.hpp - the exact counter of the census and its decimal text.
//
// The sums of a census outgrow 64 bits (the sublattice sizes of all 5-sets of
// Part(9) add up past 2^64), so every count of k-sets is a Wide, an unsigned
// 128-bit integer, printed and read back in decimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace equ {

/// An unsigned 128-bit counter (GCC and Clang's unsigned __int128).
__extension__ typedef unsigned __int128 Wide;

/// value in decimal, without separators ("0" for zero).
std::string wideText(Wide value);

/// Reads decimal digits (nothing else, at most 39 of them) into value; false,
/// with value untouched, for any other text or a value past 2^128 - 1.
bool parseWide(std::string_view text, Wide& value);

/// The binomial coefficient C(n, k), exact while it fits (n up to a few
/// hundred thousand, k <= 8); 0 when k < 0 or n < k.
Wide binomial(std::int64_t n, std::int32_t k);

}  // namespace equ
