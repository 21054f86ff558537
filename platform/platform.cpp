// platform.cpp - text files, output files, clocks and the error stop.
// The console itself lives in terminal.cpp.
#include "platform/platform.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>

#include "platform/exit-status.hpp"

namespace equ {

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      shown.append("^[");
    } else if (c < 0x20 || c == 0x7f) {
      shown.push_back('?');
    } else {
      shown.push_back(ch);  // bytes of UTF-8 letters pass as they are
    }
  }
  return shown;
}

void waitForEnter() {
  std::string ignored;
  console().readLine(ignored);  // an ended input counts as Enter
}

// ---------------------------------------------------------------------------
// Opening files

std::string_view refusalText(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::None:
      return "can be opened";
    case FileRefusal::Missing:
      return "does not exist";
    case FileRefusal::NotRegular:
      return "is not a regular file";
    case FileRefusal::NameTooLong:
      return "has a name longer than 255 characters";
    case FileRefusal::Denied:
      return "may not be opened";
    case FileRefusal::Busy:
      return "is in use by another run";
  }
  return "cannot be opened";
}

FileRefusal openRegularFile(const std::string& name, int flags, int& fd) {
  fd = -1;
  if (name.empty()) return FileRefusal::Missing;
  // Longer names are cut everywhere else (line reads keep 255 characters), so
  // opening one would open some other file or none; say so instead.
  if (name.size() > kMaxLine) return FileRefusal::NameTooLong;
  // A look before the open: opening a device at all may have effects.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileRefusal::NotRegular;
  // O_NONBLOCK: a FIFO swapped in after the look still does not block the open.
  const int f = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
      case ELOOP:
        return FileRefusal::Missing;
      case ENAMETOOLONG:
        return FileRefusal::NameTooLong;
      case EACCES:
      case EPERM:
      case EROFS:
      case ETXTBSY:
        return FileRefusal::Denied;
      case EISDIR:
      case ENXIO:  // a FIFO without a reader, a socket
      case ENODEV:
        return FileRefusal::NotRegular;
      default:
        errorStop(ioErrorMessage(errno));
    }
  }
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    return FileRefusal::NotRegular;
  }
  const int mode = fcntl(f, F_GETFL);
  if (mode >= 0) fcntl(f, F_SETFL, mode & ~O_NONBLOCK);
  fd = f;
  return FileRefusal::None;
}

// ---------------------------------------------------------------------------
// TextReader

TextReader::~TextReader() { close(); }

FileRefusal TextReader::openChecked(const std::string& name) {
  close();
  int fd = -1;
  const FileRefusal refusal = openRegularFile(name, O_RDONLY, fd);
  if (refusal != FileRefusal::None) return refusal;
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errorStop(ioErrorMessage(err));
  }
  file_ = f;
  return FileRefusal::None;
}

bool TextReader::atEnd() {
  if (file_ == nullptr) errorStop("File not open");
  const int c = getc_unlocked(file_);
  if (c == EOF) {
    if (std::ferror(file_)) errorStop(ioErrorMessage(errno));
    return true;
  }
  ungetc(c, file_);
  return c == kEndOfFileMark;
}

bool TextReader::readLine(std::string& text) {
  text.clear();
  if (atEnd()) return false;
  for (;;) {
    const int c = getc_unlocked(file_);
    if (c == EOF) {
      if (std::ferror(file_)) errorStop(ioErrorMessage(errno));
      return true;
    }
    if (c == '\n') return true;
    if (c == '\r') {
      const int next = getc_unlocked(file_);
      if (next != '\n' && next != EOF) ungetc(next, file_);
      return true;
    }
    if (text.size() < kMaxLine) text.push_back(static_cast<char>(c));
  }
}

void TextReader::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

// ---------------------------------------------------------------------------
// OutputFile

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    drain();
    ::close(fd_);
  }
}

std::uint64_t OutputFile::hashBytes(std::string_view bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool OutputFile::lock() {
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks (some network mounts) cannot tell two runs
    // apart; the file is still written, as it always was.
    return errno != EWOULDBLOCK;
  }
  return true;
}

bool OutputFile::createExclusive(const std::string& name) {
  if (fd_ >= 0) close();
  // O_EXCL: a file that appeared after the name was chosen is never truncated.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    errorStop(ioErrorMessage(errno));
  }
  fd_ = fd;
  // Only a run that opened the new file by name in the instant since its
  // creation can hold it; the name counts as taken then.
  if (!lock()) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  lastSync_ = monotonicMillis();
  committed_ = false;
  drained_ = 0;
  name_ = name;
  buffer_.clear();
  hash_ = kHashSeed;
  hashKnown_ = true;
  checkpoint_ = {};
  return true;
}

FileRefusal OutputFile::openExisting(const std::string& name) {
  if (fd_ >= 0) close();
  int fd = -1;
  const FileRefusal refusal = openRegularFile(name, O_WRONLY, fd);
  if (refusal != FileRefusal::None) return refusal;
  fd_ = fd;
  if (!lock()) {
    ::close(fd_);
    fd_ = -1;
    return FileRefusal::Busy;
  }
  // The size once the lock is held: the run that held it is done writing.
  const off_t end = lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errorStop(ioErrorMessage(err));
  }
  lastSync_ = monotonicMillis();
  committed_ = true;  // the user's file already
  drained_ = static_cast<std::int64_t>(end);
  name_ = name;
  buffer_.clear();
  hashKnown_ = false;
  checkpoint_ = {};
  return FileRefusal::None;
}

FileRefusal OutputFile::continueExisting(const std::string& name, std::int64_t length,
                                         std::optional<std::uint64_t> prefixHash) {
  const FileRefusal refusal = openExisting(name);
  if (refusal != FileRefusal::None) return refusal;
  if (drained_ < length) {
    ::close(fd_);
    fd_ = -1;
    return FileRefusal::Missing;
  }
  if (prefixHash) checkpoint_ = {length, *prefixHash};
  cutBack(length);
  return FileRefusal::None;
}

std::uint64_t OutputFile::contentHash() {
  if (!hashKnown_) rehash(length());
  return hash_;
}

void OutputFile::rehash(std::int64_t length) {
  const std::int64_t onDisk = std::min(length, drained_);
  std::uint64_t hash = kHashSeed;
  if (onDisk > 0 && !hashFilePrefix(name_, onDisk, hash)) errorStop("Disk read or write error");
  const auto buffered = static_cast<std::size_t>(std::max<std::int64_t>(length - onDisk, 0));
  hash_ = hashBytes(std::string_view(buffer_).substr(0, buffered), hash);
  hashKnown_ = true;
}

void OutputFile::write(std::string_view text) {
  if (fd_ < 0) errorStop("File not open");
  if (hashKnown_) hash_ = hashBytes(text, hash_);
  buffer_.append(text);
  if (buffer_.size() >= kBufferBytes) drain();
}

void OutputFile::drain() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      buffer_.clear();  // the stop below must not try the same write again
      errorStop(ioErrorMessage(err));
    }
    done += static_cast<std::size_t>(n);
    drained_ += n;
  }
  buffer_.clear();
}

void OutputFile::flush() {
  if (fd_ < 0) errorStop("File not open");
  drain();
}

void OutputFile::sync() {
  flush();
  if (fdatasync(fd_) != 0 && errno != EINVAL) errorStop(ioErrorMessage(errno));
  lastSync_ = monotonicMillis();
}

bool OutputFile::syncDue(std::int64_t everyMillis) const { return monotonicMillis() - lastSync_ >= everyMillis; }

void OutputFile::commit() {
  flush();
  committed_ = true;
}

void OutputFile::discardUncommitted() {
  if (fd_ < 0 || committed_) return;
  struct stat mine {};
  const bool known = fstat(fd_, &mine) == 0;
  buffer_.clear();
  ::close(fd_);
  fd_ = -1;
  // Only the file this run created: not one put under its name meanwhile.
  struct stat now {};
  if (known && ::lstat(name_.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
    ::unlink(name_.c_str());
  }
}

void OutputFile::cutBack(std::int64_t length) {
  if (fd_ < 0) errorStop("File not open");
  length = std::min(length, this->length());
  const bool atCheckpoint = checkpoint_.length == length;
  if (length >= drained_) {
    buffer_.resize(static_cast<std::size_t>(length - drained_));
  } else {
    buffer_.clear();
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0 || lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) {
      errorStop(ioErrorMessage(errno));
    }
    drained_ = length;
  }
  if (atCheckpoint) {
    hash_ = checkpoint_.hash;
    hashKnown_ = true;
  } else {
    hashKnown_ = false;  // read back when it is asked for
  }
}

void OutputFile::close() {
  if (fd_ < 0) return;
  drain();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) errorStop(ioErrorMessage(errno));
}

RunFiles& runFiles() {
  static RunFiles files;
  return files;
}

bool canOpenForReading(const std::string& name) {
  int fd = -1;
  if (openRegularFile(name, O_RDONLY, fd) != FileRefusal::None) return false;
  ::close(fd);
  return true;
}

FileRefusal readWholeFile(const std::string& name, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  int fd = -1;
  const FileRefusal refusal = openRegularFile(name, O_RDONLY, fd);
  if (refusal != FileRefusal::None) return refusal;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errorStop(ioErrorMessage(err));
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > maxBytes) {
      bytes.resize(maxBytes);
      break;
    }
  }
  ::close(fd);
  return FileRefusal::None;
}

bool hashFilePrefix(const std::string& name, std::int64_t length, std::uint64_t& hash) {
  int fd = -1;
  if (openRegularFile(name, O_RDONLY, fd) != FileRefusal::None) return false;
  std::uint64_t h = OutputFile::kHashSeed;
  std::int64_t left = length;
  static thread_local char chunk[1 << 16];
  while (left > 0) {
    const ssize_t n = ::read(fd, chunk, static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof chunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    h = OutputFile::hashBytes(std::string_view(chunk, static_cast<std::size_t>(n)), h);
    left -= n;
  }
  ::close(fd);
  if (left != 0) return false;
  hash = h;
  return true;
}

std::int64_t regularFileSize(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kNoSuchFile;
  return static_cast<std::int64_t>(st.st_size);
}

void removeFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) errorStop(ioErrorMessage(errno));
}

FileRefusal creatableFile(const std::string& name) {
  if (name.empty()) return FileRefusal::Missing;
  if (name.size() > kMaxLine) return FileRefusal::NameTooLong;
  const std::size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return FileRefusal::Missing;
  if (!S_ISDIR(st.st_mode)) return FileRefusal::Missing;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return FileRefusal::Denied;
  return FileRefusal::None;
}

void writeStandardOutput(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      errorStop(ioErrorMessage(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

bool nameExists(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
// Error stop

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

namespace {
std::atomic<int> gThreadStartsLeft{kUnlimitedThreadStarts};
}

void limitThreadStarts(int count) { gThreadStartsLeft = count; }

void checkThreadStart() {
  int left = gThreadStartsLeft.load();
  while (left >= 0) {
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    if (gThreadStartsLeft.compare_exchange_weak(left, left - 1)) return;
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

// ---------------------------------------------------------------------------
// Clocks

TimeOfDay localTimeOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  t.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.millisecond = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
  return t;
}

std::int64_t monotonicMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t clockSeed() {
  using namespace std::chrono;
  const auto wall = static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
  const auto mono = static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
  // Two runs started in the same nanosecond still differ by their process ids.
  return wall ^ (mono << 17) ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

std::int32_t usableCpuCount() {
  // The affinity mask, not the machine: under taskset or a cluster job's CPU
  // set the process may run on fewer CPUs than there are. The mask is sized
  // for far more CPUs than any node has; sched_getaffinity fails with EINVAL
  // only when the kernel's mask is larger still, and then a larger one is tried.
  for (int cpus = 1024; cpus <= 65536; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    const int got = ::sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return std::max(count, 1);
    if (errno != EINVAL) break;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::int32_t>(online) : 1;
}

std::string durationText(double seconds) {
  char text[64];
  if (seconds < 10) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 120) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 7200) {
    std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
  } else if (seconds < 3 * 86400) {
    std::snprintf(text, sizeof text, "%.2f h", seconds / 3600);
  } else {
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
  }
  return text;
}

}  // namespace equ
