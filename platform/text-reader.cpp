// text-reader.cpp - text files read line by line with the console's line rules.
#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error-stop.hpp"

namespace equ {

TextReader::~TextReader() { close(); }

// Any file already open is closed first, so one reader can be reopened; a refusal comes back with
// nothing open, and an fdopen failure closes the descriptor and stops with its error.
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

// Peeks one character and pushes it back for readLine; a real EOF and a pending Ctrl-Z both count
// as the end, while a read error stops.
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
      // A lone CR also ends a line: the character after it is put back unless it is the LF of a CR
      // LF pair.
      if (next != '\n' && next != EOF) ungetc(next, file_);
      return true;
    }
    // Characters past kMaxLine are read but dropped, so a 300-character line yields 255 and the
    // next call starts on the following line.
    if (text.size() < kMaxLine) text.push_back(static_cast<char>(c));
  }
}

void TextReader::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace equ
