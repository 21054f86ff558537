#include "apps/quadspan-sieve/quadspan-sieve-run.hpp"
#include "platform/platform.hpp"

// Nothing escapes as an abort: see runGuarded.
int main(int argc, char** argv) { return equ::runGuarded(equ::runQuadspanSieve, argc, argv); }
