// error-stop.hpp - the platform's error stop, the last word of a run that
// met a failure it cannot go on from, and the messages it gives for system errors.
#pragma once

#include <string>
#include <string_view>

namespace equ {

// The platform's error stop: a line saying an unhandled error occurred, the
// message on a line of its own, exit status 217. No wait; a committed output
// file is flushed so that finished lines survive, but not closed; a
// provisional one is removed.
[[noreturn]] void errorStop(std::string_view message);
using ErrorStopHandler = void (*)(std::string_view message);
// Tests install a handler that throws; nullptr brings back the real stop.
void setErrorStopHandler(ErrorStopHandler handler);

// Message of the error stop for a failed system call, by errno.
std::string ioErrorMessage(int errnoValue);

}  // namespace equ
