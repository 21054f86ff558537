// output-file.cpp - output files: created exclusively or continued, locked,
// buffered, hashed as they are written, cut back, synced, and removed while provisional.
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clocks.hpp"
#include "platform/error-stop.hpp"

namespace equ {

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    drain();
    ::close(fd_);
  }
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
  hash_ = kFnv64Seed;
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
  std::uint64_t hash = kFnv64Seed;
  if (onDisk > 0 && !hashFilePrefix(name_, onDisk, hash)) errorStop("Disk read or write error");
  const auto buffered = static_cast<std::size_t>(std::max<std::int64_t>(length - onDisk, 0));
  hash_ = fnv64(std::string_view(buffer_).substr(0, buffered), hash);
  hashKnown_ = true;
}

void OutputFile::write(std::string_view text) {
  if (fd_ < 0) errorStop("File not open");
  if (hashKnown_) hash_ = fnv64(text, hash_);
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

}  // namespace equ
