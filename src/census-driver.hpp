// census-driver.hpp - what the library's own tools need of CensusUnits beyond the public header:
// the unit machinery inside it, for measuring units without closing them.
#pragma once

#include "equspan/census.hpp"
#include "src/census.hpp"

namespace equ {

struct CensusUnitsAccess {
  static const Census& census(const CensusUnits& units);
  static CensusWorkspace& workspace(CensusUnits::Workspace& ws);
};

}  // namespace equ
