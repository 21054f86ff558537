// wide.cpp - the census's 128-bit counter in decimal, and exact binomial coefficients.
#include "equspan/wide.hpp"

namespace equ {

std::string wideText(Wide value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return {digits.rbegin(), digits.rend()};
}

bool parseWide(std::string_view text, Wide& value) {
  if (text.empty() || text.size() > 39) return false;
  Wide v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const Wide next = v * 10 + static_cast<Wide>(c - '0');
    if (next / 10 != v) return false;
    v = next;
  }
  value = v;
  return true;
}

Wide binomial(std::int64_t n, std::int32_t k) {
  if (k < 0 || n < k) return 0;
  Wide r = 1;
  // Each partial product r * (n - i) / (i + 1) is itself a binomial coefficient.
  for (std::int32_t i = 0; i < k; ++i) r = r * static_cast<Wide>(n - i) / static_cast<Wide>(i + 1);
  return r;
}

}  // namespace equ
