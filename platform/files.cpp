// files.cpp - opening regular files, the file queries a run makes, whole-file
// reads and hashes, and the files of a run.
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error-stop.hpp"

namespace equ {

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
  std::uint64_t h = kFnv64Seed;
  std::int64_t left = length;
  static thread_local char chunk[1 << 16];
  while (left > 0) {
    const ssize_t n = ::read(fd, chunk, static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof chunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    h = fnv64(std::string_view(chunk, static_cast<std::size_t>(n)), h);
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

namespace {

bool sameNode(const char* a, const char* b) {
  struct stat sa {}, sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (sameNode(a.c_str(), b.c_str())) return true;
  // Names not created yet are the same file when they name one entry of
  // one folder ("x.json" and "./x.json").
  const auto split = [](const std::string& name, std::string& folder) {
    const std::size_t slash = name.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    return slash == std::string::npos ? name : name.substr(slash + 1);
  };
  std::string folderA, folderB;
  const std::string leafA = split(a, folderA), leafB = split(b, folderB);
  return !leafA.empty() && leafA == leafB && !nameExists(a) && !nameExists(b) &&
         sameNode(folderA.c_str(), folderB.c_str());
}

bool nameExists(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

int createWholeFile(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = 0;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      err = errno;
    }
  }
  // Some file systems report a full disk only when the data goes out.
  if (err == 0 && ::fdatasync(fd) != 0 && errno != EINVAL) err = errno;
  struct stat mine {};
  const bool known = ::fstat(fd, &mine) == 0;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  // Only the file created here: not one put under its name meanwhile.
  struct stat now {};
  if (err != 0 && known && ::lstat(name.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
    ::unlink(name.c_str());
  }
  return err;
}

}  // namespace equ
