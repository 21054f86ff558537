// tables.cpp - the engine's large tables: allocated uncleared, on huge pages from 2 MB on where the system has them.
// Freed by LargeTableFree; an allocation that fails throws std::bad_alloc.
#include "src/engine.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace equ {

void LargeTableFree::operator()(std::uint32_t* p) const { std::free(p); }

LargeTable allocateLargeTable(std::size_t entries) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = std::max<std::size_t>(entries, 1) * sizeof(std::uint32_t);
  void* p = nullptr;
  if (bytes >= kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no huge pages the table still works.
    if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  } else {
    p = std::malloc(bytes);
  }
  if (p == nullptr) throw std::bad_alloc();
  return LargeTable(static_cast<std::uint32_t*>(p));
}

}  // namespace equ
