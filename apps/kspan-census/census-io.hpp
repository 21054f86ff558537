// census-io.hpp - how kspan-census speaks and reads: its error stops, names shown printable, the
// report through checked writes, whole files read through the one opening function, the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace equ {

inline constexpr const char* kProgram = "kspan-census";

// One line on standard error and the documented exit status.
[[noreturn]] void reportFatal(std::string_view message);
[[noreturn]] void reportPlatformError(std::string_view message);

// A name the user gave, quoted and printable.
std::string shownName(const std::string& name);

// The report goes out through checked writes: a full disk or a closed pipe
// on standard output is the error stop (217), not a report silently lost.
class Report {
 public:
  template <class T>
  Report& operator<<(const T& value) {
    text_ << value;
    return *this;
  }
  void send() {
    writeStandardOutput(text_.str());
    text_.str({});
  }
  ~Report() { send(); }

 private:
  std::ostringstream text_;
};

// Set by SIGINT and SIGTERM (installStopSignals).
extern std::atomic<bool> gInterrupted;
void installStopSignals();

// A journal or list file, read through the one opening function: a FIFO, a
// device or a folder in its place is refused at once, never waited on.
std::string readWhole(const std::string& name, const std::string& what);

// A file this run will create must have a place to go before anything is computed.
void checkCreatable(const std::string& name, const std::string& what);

bool fileExists(const std::string& name);

// The progress line on standard error: the units done of all, the rate and
// the time left, every 10 s and after the last unit of this run.
class ProgressLine {
 public:
  // resumed: the units a journal held; todo: the units this run computes.
  ProgressLine(std::int64_t resumed, std::int64_t units, std::int64_t todo);
  // One more unit finished.
  void unitDone();
  // The units this run finished.
  std::int64_t finished() const { return finished_; }

 private:
  std::int64_t resumed_, units_, todo_;
  std::int64_t start_, last_;
  std::int64_t finished_ = 0;
};

}  // namespace equ
