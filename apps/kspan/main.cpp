#include "apps/kspan/kspan-run.hpp"
#include "platform/platform.hpp"

// Nothing escapes as an abort: see runGuarded.
int main(int argc, char** argv) { return equ::runGuarded(equ::runKspan, argc, argv); }
