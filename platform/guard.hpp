// guard.hpp - the guard around a program's whole run: whatever escapes
// it becomes the error stop, with a message for people.
#pragma once

#include <string>

namespace equ {

// Runs a program's whole run and turns whatever escapes it into the error
// stop instead of an abort: "Not enough memory", "Cannot start a thread", or
// the failed operation's message. Also makes a closed console pipe an error
// stop rather than a death by SIGPIPE.
int runGuarded(int (*run)(int, const char* const*), int argc, const char* const* argv);
// The error stop's message for the exception being handled (inside a catch).
std::string messageOfCurrentException();

}  // namespace equ
