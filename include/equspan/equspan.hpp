// equspan.hpp - the equspan library: the lattice Equ(n) of partitions of
// {1..n}, n <= 10, its partitions as values, the sublattices sets of them
// generate and their isomorphism types (lattice-type.hpp), and the
// renamings of the base set; the census of all k-sets and its orbits
// (census.hpp) and of the isomorphism types they generate (iso-types.hpp),
// random samples (sampling.hpp), the exact counter (wide.hpp) and the
// statistics (stats.hpp). Errors are exceptions (error.hpp); nothing here
// prints, waits or ends the process.
#pragma once

#include "equspan/census.hpp"
#include "equspan/equ.hpp"
#include "equspan/error.hpp"
#include "equspan/iso-types.hpp"
#include "equspan/lattice-type.hpp"
#include "equspan/partition.hpp"
#include "equspan/random.hpp"
#include "equspan/renamings.hpp"
#include "equspan/sampling.hpp"
#include "equspan/stats.hpp"
#include "equspan/sublattice.hpp"
#include "equspan/wide.hpp"

/// The equspan library: the lattice Equ(n) of the partitions of {1..n}, its
/// sublattices, the renamings of {1..n}, the census of all k-sets and
/// random samples. Everything is a value or a call; failures are thrown as
/// Error.
namespace equ {
/// The library's version, as the programs report it with --version.
const char* version();
}  // namespace equ
