// error-stop.cpp - the error stop and the messages for system errors.
#include "platform/error-stop.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console.hpp"
#include "platform/exit-status.hpp"
#include "platform/files.hpp"

namespace equ {

namespace {
ErrorStopHandler gErrorStopHandler = nullptr;
}

void setErrorStopHandler(ErrorStopHandler handler) { gErrorStopHandler = handler; }

void errorStop(std::string_view message) {
  restoreTerminal();
  // Keep every finished result line: flush, but leave the file as it is. A
  // file nothing was computed for yet goes again.
  OutputFile& out = runFiles().output;
  if (out.isOpen()) {
    static bool flushing = false;  // a failing flush must not recurse
    if (!flushing) {
      flushing = true;
      struct Done {
        ~Done() { flushing = false; }
      } done;
      if (out.committed()) {
        out.flush();
      } else {
        out.discardUncommitted();
      }
    }
  }
  // Tests see the files as the real stop leaves them.
  if (gErrorStopHandler != nullptr) {
    gErrorStopHandler(message);
  }
  // Progress marks the console still holds belong before the message.
  std::string text = takeConsoleMarks();
  text.append("\r\nAn unhandled error occurred; the program stops:\r\n");
  text.append(message);
  text.append("\r\n");
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::_Exit(kExitPlatformError);
}

std::string ioErrorMessage(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: no more room, as far as the run can tell
      return "Disk Full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access denied";
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    case EBADF:
      return "File not open";
    case ENAMETOOLONG:
      return "Path too long";
    case ENOMEM:
      return "Not enough memory";
    case EPIPE:
      return "The console output was closed";
    default:
      return "Disk read or write error";
  }
}

}  // namespace equ
