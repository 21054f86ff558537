// text.cpp - making foreign text safe to show.
#include "platform/text.hpp"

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

}  // namespace equ
