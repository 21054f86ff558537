// version.cpp - the library's version, as the programs report theirs.
#include "equspan/equspan.hpp"

namespace equ {
const char* version() { return EQUSPAN_VERSION; }
}  // namespace equ
