// run-clock.hpp - time stamps of a run, the start, end and elapsed-time lines,
// and the closing sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/program.hpp"
#include "platform/platform.hpp"

namespace equ {

// The local time of day of a stamp, and a monotonic reading for durations.
struct RunClock {
  std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
  std::int64_t monotonicMs = 0;
};

RunClock readRunClock();
// "9:5:7.42": no padding anywhere, the milliseconds included.
std::string runClockText(const RunClock& clock);
// "Computation starts at " clock notice: console (notice with its full stop),
// then the output file (without it).
void writeStartLine(const RunClock& start);
// "Computation terminated at " clock notice, likewise (quadspan-scan).
void writeEndLine(const RunClock& end);
// Seconds between two stamps, from the monotonic clock: true across midnight.
double elapsedSeconds(const RunClock& start, const RunClock& end);
// "The computation & output took " seconds (3 decimals, field 15) " seconds."
void writeElapsedLine(Sink& sink, double seconds);

// The statistics of a run: two empty lines and the lines to the output
// file, then the same to the console.
void writeReport(const std::vector<std::string>& lines);

// The start of a timed run: the banner on the console and in the output file,
// then the start line. Returns the start stamp.
RunClock beginTimedRun(Program program);
// The start of a run that continues an output file which holds the banner
// and start line already: both on the console only.
RunClock beginContinuedRun(Program program);
// The end of a timed run, after its report: a blank line on both, the end
// line where the program writes one, and the elapsed time on both. Returns
// the elapsed seconds.
double endTimedRun(Program program, const RunClock& start);

// The thank-you line (indented by eight blanks for quadspan-scan), closing of
// the input and the output file, two line reads (none after a SIGTERM). The
// caller then exits with 0.
void finishRun(bool indented);

}  // namespace equ
