// table-equ.hpp - the process-wide table as the library's Equ, for the console programs' engines.
#pragma once

#include "equspan/equ.hpp"

namespace equ {

// Equ(n) of the table that has been loaded and checked. A table that is not
// all of Part(n), 1 <= n <= 10, ends the run with the fatal report; called on
// the main thread only.
Equ tableEqu();

}  // namespace equ
