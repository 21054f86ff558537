// console.hpp - the text console (terminal.cpp): line reads, key polls,
// progress marks, and writes to standard output.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace equ {

// What one poll of the keyboard found.
enum class Key { None, AltR, Other };

// The text console. The real one talks to standard input and output; tests
// install a scripted one with setConsole.
class Console : public Sink {
 public:
  // Reads one line; keeps its first 255 characters and skips the rest.
  // Returns false when the input has ended before any character of a line.
  virtual bool readLine(std::string& text) = 0;
  // One look at the keyboard that never waits; consumes at most one key press.
  virtual Key pollKey() = 0;
  // Single-key mode for a run (no echo, no line editing, signals kept) and back.
  virtual void enterKeyMode() {}
  virtual void leaveKeyMode() {}
  // Progress marks: text that may wait for the next write or flushMarks, so
  // that a dot every few tests is not a system call of its own. Whatever is
  // written later still comes after them.
  virtual void writeMark(std::string_view text) { write(text); }
  virtual void flushMarks() {}
};

Console& console();
// Takes the marks the terminal console holds back, for the error stop, which
// writes without it.
std::string takeConsoleMarks();
// Installs a console for tests; nullptr brings back the terminal console.
void setConsole(Console* replacement);
// Reads a console line and discards it; an ended input counts as Enter.
void waitForEnter();

// Writes text to standard output as it is; a failed write (a full disk, a
// closed pipe) is the error stop, never a report silently lost.
void writeStandardOutput(std::string_view text);

// Terminal state: restores the settings found at start; safe in a signal handler.
void restoreTerminal();

}  // namespace equ
