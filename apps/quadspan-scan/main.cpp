/*
 * Runs quadspan-scan and returns runQuadspanScan's status as the exit status.
 */
#include "apps/quadspan-scan/quadspan-scan-run.hpp"

int main(int argc, char** argv) { return equ::runQuadspanScan(argc, argv); }
