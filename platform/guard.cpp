// guard.cpp - the guard around a run: signals that would kill it unannounced
// are turned into failed writes, and whatever escapes it into the error stop.
#include "platform/guard.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

#include "platform/error-stop.hpp"
#include "platform/threads.hpp"

namespace equ {

std::string messageOfCurrentException() {
  if (!std::current_exception()) return "Unexpected end of the program";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Not enough memory";
  } catch (const std::system_error& e) {
    // What std::thread throws when the system has no thread left to give.
    if (e.code() == std::errc::resource_unavailable_try_again) return "Cannot start a thread";
    if (e.code().category() == std::generic_category() || e.code().category() == std::system_category()) {
      return ioErrorMessage(e.code().value());
    }
    return "Unexpected error";
  } catch (...) {
    return "Unexpected error";
  }
}

int runGuarded(int (*run)(int, const char* const*), int argc, const char* const* argv) {
  // A console pipe closed by its reader makes the write fail with EPIPE,
  // which is the error stop, instead of killing the program unannounced.
  std::signal(SIGPIPE, SIG_IGN);
  // The same for a file-size limit (ulimit -f): the write that would pass it
  // fails with EFBIG and is reported like a full disk, with the finished
  // lines kept, instead of a death by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  // Whatever still ends in std::terminate (an exception out of a thread)
  // takes the same way out.
  std::set_terminate([] { errorStop(messageOfCurrentException()); });
  // The end-to-end tests' way to a system short of threads: only this many
  // thread starts succeed (see limitThreadStarts).
  if (const char* starts = std::getenv("EQUSPAN_THREAD_STARTS"); starts != nullptr && *starts != '\0') {
    limitThreadStarts(std::atoi(starts));
  }
  try {
    return run(argc, argv);
  } catch (...) {
    errorStop(messageOfCurrentException());
  }
}

}  // namespace equ
