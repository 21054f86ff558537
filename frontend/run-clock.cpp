// run-clock.cpp - time stamps, the start, end and elapsed-time lines, and the closing sequence.
// Texts show the time of day; durations come from a clock that midnight does not reset.
#include "frontend/run-clock.hpp"

#include "frontend/setup.hpp"

#include "frontend/stop-key.hpp"
#include "partcore/numbers.hpp"

namespace equ {
namespace {

// The attribution after the time: the console copy ends with a full stop,
// the file copy without it.

void writeClockLine(std::string_view lead, const RunClock& clock, bool toFile = true) {
  std::string text(lead);
  text.append(runClockText(clock));
  text.append("   ");
  text.append(kAttribution);
  console().line(text + ".");
  if (toFile) runFiles().output.line(text);
}

}  // namespace

RunClock readRunClock() {
  const TimeOfDay t = localTimeOfDay();
  RunClock clock;
  clock.hour = t.hour;
  clock.minute = t.minute;
  clock.second = t.second;
  clock.millisecond = t.millisecond;
  clock.monotonicMs = monotonicMillis();
  return clock;
}

std::string runClockText(const RunClock& clock) {
  return std::to_string(clock.hour) + ":" + std::to_string(clock.minute) + ":" +
         std::to_string(clock.second) + "." + std::to_string(clock.millisecond);
}

void writeStartLine(const RunClock& start) { writeClockLine("Computation starts at ", start); }

void writeEndLine(const RunClock& end) { writeClockLine("Computation terminated at ", end); }

double elapsedSeconds(const RunClock& start, const RunClock& end) {
  return static_cast<double>(end.monotonicMs - start.monotonicMs) / 1000.0;
}

void writeElapsedLine(Sink& sink, double seconds) {
  sink.line("The computation & output took " + formatFixed(seconds, 3, 15) + " seconds.");
}

void writeReport(const std::vector<std::string>& lines) {
  OutputFile& out = runFiles().output;
  out.line();
  out.line();
  for (const auto& line : lines) out.line(line);
  Console& con = console();
  con.line();
  con.line();
  for (const auto& line : lines) con.line(line);
}

RunClock beginTimedRun(Program program) {
  const RunClock start = readRunClock();
  const std::string banner = bannerLine(program);
  console().line(banner);
  runFiles().output.line(banner);
  writeStartLine(start);
  return start;
}

RunClock beginContinuedRun(Program program) {
  const RunClock start = readRunClock();
  console().line(bannerLine(program));
  writeClockLine("Computation starts at ", start, false);
  return start;
}

double endTimedRun(Program program, const RunClock& start) {
  const RunClock end = readRunClock();
  Console& con = console();
  OutputFile& out = runFiles().output;
  con.line();
  out.line();
  const bool endLine = programRow(program).endLine;
  if (endLine) writeEndLine(end);
  const double seconds = elapsedSeconds(start, end);
  writeElapsedLine(con, seconds);
  if (endLine) out.line();
  writeElapsedLine(out, seconds);
  return seconds;
}

void finishRun(bool indented) {
  std::string thanks(indented ? 8 : 0, ' ');
  thanks.append("Thank you for using this program.   Hit <enter> twice to abandon!");
  console().line(thanks);
  RunFiles& files = runFiles();
  files.input.close();
  files.output.close();
  const bool terminated = terminationRequested();
  endRunKeys();
  // A run ended by SIGTERM was ended by a scheduler or a system going down:
  // nobody will press Enter, and whoever sent it will not wait for long.
  if (terminated) return;
  // What is typed is discarded; an ended console input counts as Enter.
  waitForEnter();
  waitForEnter();
}

}  // namespace equ
