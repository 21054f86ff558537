#include <cstdlib>
#include <iostream>

#include "apps/equspan/equspan-run.hpp"
#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

namespace {

// The platform's error stop (a failed system operation) is reported as every
// other diagnostic is, on standard error, with the documented status.
void reportPlatformError(std::string_view message) {
  std::cerr << "equspan: " << equ::printable(message) << std::endl;
  std::exit(equ::kExitPlatformError);
}

}  // namespace

int main(int argc, char** argv) {
  equ::setErrorStopHandler(reportPlatformError);
  return equ::runGuarded(equ::runEquspanMain, argc, argv);
}
