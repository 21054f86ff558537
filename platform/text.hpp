// text.hpp - the line rules every text of the programs follows, making
// foreign text safe to show, and the Sink that text is written to.
// Lines written end in CR LF; lines read end at LF, CR or CR LF and keep at most 255 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace equ {

// Longest text kept from one line of input, a file name or a message.
inline constexpr std::size_t kMaxLine = 255;
// Ctrl-Z: a file whose next unread character is this one counts as ended.
inline constexpr int kEndOfFileMark = 26;

// Text from a file or a parameter made safe to show: a control character
// becomes "?", ESC becomes "^[", so that no file can drive the terminal.
std::string printable(std::string_view text);

// Anything text is written to: the console or an output file.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(std::string_view text) = 0;
  // One write for the text and its line end, so that no flush can fall
  // between them and a killed run never leaves half a line behind.
  void line(std::string_view text = {}) {
    std::string whole;
    whole.reserve(text.size() + 2);
    whole.append(text);
    whole.append("\r\n");
    write(whole);
  }
};

}  // namespace equ
