#include "apps/kspan-census/kspan-census-run.hpp"
#include "distrib/units.hpp"
#include "platform/platform.hpp"

// Nothing escapes as an abort (out of memory, a closed pipe): see runGuarded.
int main(int argc, char** argv) {
  const int status = equ::runGuarded(equ::runKspanCensus, argc, argv);
  equ::endProcessGroup();  // under mpirun: every rank ends MPI after a whole run
  return status;
}
