#include "apps/quadspan-rand/quadspan-rand-run.hpp"
#include "platform/platform.hpp"

// Nothing escapes as an abort: see runGuarded.
int main(int argc, char** argv) { return equ::runGuarded(equ::runQuadspanRand, argc, argv); }
