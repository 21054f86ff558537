// hasse.cpp - the --hasse file: DOT text as it is, or Graphviz's `dot` run on it.
#include "apps/equspan/hasse.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "apps/equspan/common.hpp"
#include "platform/platform.hpp"

extern char** environ;

namespace equ::cli {

namespace {

bool endsWith(const std::string& text, std::string_view tail) {
  return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string quoted(const std::string& file) { return "\"" + printable(file) + "\""; }

}  // namespace

std::string findDotProgram() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string_view dirs(path);
  for (std::size_t p = 0; p <= dirs.size();) {
    std::size_t q = dirs.find(':', p);
    if (q == std::string_view::npos) q = dirs.size();
    const std::string dir(dirs.substr(p, q - p));
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/dot";
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    p = q + 1;
  }
  return {};
}

HasseFormat checkHasseTarget(const std::string& file) {
  HasseFormat format;
  if (endsWith(file, ".dot") || endsWith(file, ".gv")) {
    format = HasseFormat::Dot;
  } else if (endsWith(file, ".svg")) {
    format = HasseFormat::Svg;
  } else if (endsWith(file, ".png")) {
    format = HasseFormat::Png;
  } else {
    throw InputError("--hasse: the file " + quoted(file) + " must end in .dot, .gv, .svg or .png");
  }
  if (nameExists(file)) throw InputError("--hasse: the file " + quoted(file) + " exists; it is never overwritten");
  if (format != HasseFormat::Dot && findDotProgram().empty()) {
    throw InputError("--hasse: drawing " + quoted(file) +
                     " needs Graphviz's dot, which is not on the PATH (Debian: apt-get install graphviz); "
                     "a .dot file needs nothing");
  }
  return format;
}

namespace {

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
    done += static_cast<std::size_t>(n);
  }
}

// Runs dot with the DOT text on its standard input and its standard output
// on outFd; returns dot's exit status (or 128 + the signal that ended it).
int runDot(const std::string& program, HasseFormat format, const std::string& dot, int outFd) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  const std::string type = format == HasseFormat::Svg ? "-Tsvg" : "-Tpng";
  const char* argv[] = {program.c_str(), type.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    throw std::system_error(spawned, std::generic_category(), "cannot start " + program);
  }
  // dot reads its whole input before it writes: no deadlock with its output
  // going to a file. A dot that ends early makes the write fail (EPIPE, as
  // SIGPIPE is ignored); its status then tells what happened.
  std::exception_ptr writeFailure;
  try {
    writeAll(pipeFds[1], dot);
  } catch (const std::system_error& e) {
    if (e.code().value() != EPIPE) writeFailure = std::current_exception();
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  if (writeFailure) std::rethrow_exception(writeFailure);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

void writeHasse(const std::string& file, HasseFormat format, const std::string& dot) {
  const std::string program = format == HasseFormat::Dot ? std::string() : findDotProgram();
  if (format != HasseFormat::Dot && program.empty()) {
    throw InputError("--hasse: drawing " + quoted(file) +
                     " needs Graphviz's dot, which is not on the PATH (Debian: apt-get install graphviz)");
  }
  // Created here rather than by the platform's output file, whose failures
  // are the error stop: a folder that does not exist is the user's mistake.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) throw InputError("--hasse: the file " + quoted(file) + " exists; it is never overwritten");
    throw InputError("--hasse: cannot create " + quoted(file) + ": " + std::strerror(errno));
  }
  int status = 0;
  try {
    if (format == HasseFormat::Dot) {
      writeAll(fd, dot);
    } else {
      status = runDot(program, format, dot, fd);
    }
  } catch (...) {
    close(fd);
    removeFile(file);
    throw;
  }
  const bool closed = close(fd) == 0;
  if (!closed) {
    removeFile(file);
    throw std::system_error(errno, std::generic_category(), "close " + printable(file));
  }
  if (status != 0) {
    removeFile(file);
    throw InputError("--hasse: " + program + " could not draw " + quoted(file) + " (exit status " +
                     std::to_string(status) + "); nothing was written");
  }
}

}  // namespace equ::cli
