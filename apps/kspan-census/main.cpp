#include "apps/kspan-census/kspan-census-run.hpp"

int main(int argc, char** argv) { return equ::runKspanCensus(argc, argv); }
