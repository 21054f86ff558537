// census-io.cpp - kspan-census's error stops and file reads.
#include "apps/kspan-census/census-io.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

namespace equ {

// Messages name files and values the user gave: shown printable, so that
// no name can drive the terminal.
void reportFatal(std::string_view message) {
  std::cerr << kProgram << ": error: " << printable(message) << std::endl;
  // The process exits at once with the fatal status; no caller sees a return.
  std::exit(kExitFatal);
}
void reportPlatformError(std::string_view message) {
  std::cerr << kProgram << ": platform error: " << printable(message) << std::endl;
  std::exit(kExitPlatformError);
}

std::string shownName(const std::string& name) { return "\"" + printable(name) + "\""; }

std::atomic<bool> gInterrupted{false};

namespace {
// The handler only sets the atomic flag, and the workers and ordered loops poll that flag to stop.
extern "C" void onInterrupt(int) { gInterrupted.store(true); }
}  // namespace

void installStopSignals() {
  // The flags are zero and the mask is empty, so no other signal is blocked while the handler
  // runs.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string readWhole(const std::string& name, const std::string& what) {
  std::string bytes;
  const FileRefusal refusal = readWholeFile(name, std::numeric_limits<std::size_t>::max(), bytes);
  if (refusal != FileRefusal::None) reportFatal(what + " " + shownName(name) + " " + std::string(refusalText(refusal)));
  return bytes;
}

void checkCreatable(const std::string& name, const std::string& what) {
  const FileRefusal refusal = creatableFile(name);
  if (refusal == FileRefusal::None) return;
  // The refusals that concern the folder are given their own wording; any other refusal uses its
  // general text.
  const std::string why = refusal == FileRefusal::Missing  ? "its folder does not exist"
                          : refusal == FileRefusal::Denied ? "its folder may not be written"
                                                           : std::string(refusalText(refusal));
  reportFatal(what + " " + shownName(name) + " cannot be created: " + why);
}

bool fileExists(const std::string& name) { return nameExists(name); }

ProgressLine::ProgressLine(std::int64_t resumed, std::int64_t units, std::int64_t todo)
    : resumed_(resumed), units_(units), todo_(todo), start_(monotonicMillis()), last_(start_) {}

void ProgressLine::unitDone() {
  ++finished_;
  const std::int64_t now = monotonicMillis();
  if (now - last_ < 10000 && finished_ != todo_) return;
  last_ = now;
  const double seconds = static_cast<double>(now - start_) / 1000.0;
  // Seconds are clamped to 1 ms and the rate to 1e-9, so neither division is by zero. A rate of 0
  // gives a very long time left instead of infinity.
  const double rate = static_cast<double>(finished_) / std::max(seconds, 1e-3);
  const auto left = static_cast<double>(todo_ - finished_);
  std::cerr << kProgram << ": " << (resumed_ + finished_) << "/" << units_ << " units, " << rate << " units/s, about "
            << durationText(left / std::max(rate, 1e-9)) << " left" << std::endl;
}

}  // namespace equ
