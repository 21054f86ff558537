// hasse.cpp - the --hasse file: DOT text as it is, or Graphviz's `dot` run on it.
#include "apps/equspan/hasse.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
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

std::string quotedFile(const std::string& file) { return "\"" + printable(file) + "\""; }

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
    throw InputError("--hasse: the file " + quotedFile(file) + " must end in .dot, .gv, .svg or .png");
  }
  if (nameExists(file)) throw InputError("--hasse: the file " + quotedFile(file) + " exists; it is never overwritten");
  if (format != HasseFormat::Dot && findDotProgram().empty()) {
    throw InputError("--hasse: drawing " + quotedFile(file) +
                     " needs Graphviz's dot, which is not on the PATH (Debian: apt-get install graphviz); "
                     "a .dot file needs nothing");
  }
  return format;
}

namespace {

// dot while it runs, for the signal handler below to stop it.
volatile pid_t gDotPid = 0;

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
  if (spawned == 0) gDotPid = pid;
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
  gDotPid = 0;
  if (writeFailure) std::rethrow_exception(writeFailure);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// The diagram is written to a temporary file beside its target and given the
// target's name only once it is complete, so that a run stopped half way
// (Ctrl-C, a full disk, dot failing) never leaves a file that looks finished
// and takes the name a rerun needs. While the temporary exists, SIGINT,
// SIGTERM and SIGHUP remove it (and stop dot) before the signal ends the run.
namespace {

char gTempName[4096];
volatile std::sig_atomic_t gTempActive = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTempOnSignal(int sig) {
  const int saved = errno;
  if (gDotPid > 0) ::kill(gDotPid, SIGTERM);
  if (gTempActive != 0) ::unlink(gTempName);
  std::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when this handler returns, with the default action
  errno = saved;
}

// The temporary file and the signal handlers that remove it, for one diagram.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : target_(target) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // A short name of its own: the target's name with a prefix and suffix
    // could pass the file system's limit on a name.
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 100) base.resize(100);
    for (int attempt = 0;; ++attempt) {
      name_ = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
      if (name_.size() >= sizeof gTempName) {
        throw InputError("--hasse: the name " + quotedFile(target) + " is too long");
      }
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      if (errno == EEXIST && attempt < 100) continue;
      throw InputError("--hasse: cannot create " + quotedFile(target) + ": " + std::strerror(errno));
    }
    std::memcpy(gTempName, name_.c_str(), name_.size() + 1);
    struct sigaction act {};
    act.sa_handler = removeTempOnSignal;
    sigemptyset(&act.sa_mask);
    for (const int sig : kCleanupSignals) sigaddset(&act.sa_mask, sig);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      sigaction(kCleanupSignals[i], nullptr, &old_[i]);
      // A signal the caller ignores (nohup) stays ignored.
      if (old_[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &act, nullptr);
    }
    gTempActive = 1;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (gTempActive != 0) ::unlink(name_.c_str());
    gTempActive = 0;
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &old_[i], nullptr);
  }
  int fd() const { return fd_; }

  // Syncs and closes the file, then gives it the target's name, which must
  // still be free: nothing is ever overwritten.
  void publish() {
    if (::fsync(fd_) != 0 && errno != EINVAL) failWrite(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) failWrite(errno);
    int renamed = ::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
      // A file system without the exclusive rename: a hard link is exclusive too.
      renamed = ::link(name_.c_str(), target_.c_str());
    }
    if (renamed != 0) {
      if (errno == EEXIST) throw InputError("--hasse: the file " + quotedFile(target_) + " exists; it is never overwritten");
      failWrite(errno);
    }
    ::unlink(name_.c_str());  // after a link; already gone after the rename
    gTempActive = 0;
  }

  [[noreturn]] void failWrite(int error) const {
    throw std::system_error(error, std::generic_category(),
                            "--hasse: cannot write " + printable(target_) + "; nothing was written");
  }

 private:
  std::string target_;
  std::string name_;
  int fd_ = -1;
  struct sigaction old_[std::size(kCleanupSignals)] {};
};

}  // namespace

void writeHasse(const std::string& file, HasseFormat format, const std::string& dot) {
  const std::string program = format == HasseFormat::Dot ? std::string() : findDotProgram();
  if (format != HasseFormat::Dot && program.empty()) {
    throw InputError("--hasse: drawing " + quotedFile(file) +
                     " needs Graphviz's dot, which is not on the PATH (Debian: apt-get install graphviz)");
  }
  // The name is checked again here (it was free before the closure) so that a
  // taken name is refused before dot runs; the exclusive rename decides.
  if (nameExists(file)) throw InputError("--hasse: the file " + quotedFile(file) + " exists; it is never overwritten");
  // Created here rather than by the platform's output file, whose failures
  // are the error stop: a folder that does not exist is the user's mistake.
  TempFile temp(file);
  int status = 0;
  if (format == HasseFormat::Dot) {
    try {
      writeAll(temp.fd(), dot);
    } catch (const std::system_error& e) {
      temp.failWrite(e.code().value());
    }
  } else {
    try {
      status = runDot(program, format, dot, temp.fd());
    } catch (const std::system_error& e) {
      throw std::system_error(e.code(), "--hasse: drawing " + printable(file) + ": " + e.what());
    }
  }
  if (status != 0) {
    throw InputError("--hasse: " + program + " could not draw " + quotedFile(file) + " (exit status " +
                     std::to_string(status) + "); nothing was written");
  }
  temp.publish();
}

}  // namespace equ::cli
