#include "apps/kspan-census/kspan-census-run.hpp"
#include "distrib/units.hpp"

int main(int argc, char** argv) {
  const int status = equ::runKspanCensus(argc, argv);
  equ::endProcessGroup();  // under mpirun: every rank ends MPI after a whole run
  return status;
}
