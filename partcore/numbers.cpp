// numbers.cpp - integer reading, checked counters and fixed-point number text.
#include "partcore/numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/platform.hpp"

namespace equ {

// Accepts leading blanks or tabs, an optional sign, then "$" for hexadecimal or "%" for binary,
// then digits only; trailing text, even a blank, is refused, and a digit beyond the base fails, so
// "%12" is false.
bool parseInt32(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  if (i == text.size()) return false;  // empty, a lone sign or a lone prefix
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    // Checked after every digit, so magnitude stays within 32 bits and the 64-bit product never
    // wraps.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    // The negative limit is one larger: "-2147483648" reads, "2147483648" does not.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    if (magnitude > limit) return false;
    const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude)
                                    : static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(v);
    return true;
  }
  // Hexadecimal and binary digits give the 32 bits of the value.
  const auto bits = static_cast<std::uint32_t>(magnitude);
  // Negation is done on the unsigned bits, so "$FFFFFFFF" gives -1 and "-$1" gives -1 as well.
  const std::uint32_t signedBits = negative ? 0u - bits : bits;
  value = static_cast<std::int32_t>(signedBits);
  return true;
}

std::int32_t int32OrStop(std::string_view text) {
  std::int32_t v = 0;
  if (!parseInt32(text, v)) {
    std::string message = "\"";
    message.append(printable(text));
    message.append("\" is an invalid integer");
    // The text is quoted in its printable form so that control characters do not reach the console
    // raw.
    errorStop(message);
  }
  return v;
}

namespace {
[[noreturn]] void overflow() { errorStop("Arithmetic overflow"); }
}  // namespace

std::int32_t add32(std::int32_t a, std::int32_t b) {
  std::int32_t r = 0;
  // The builtin stores the wrapped sum and reports whether it overflowed; any overflow ends the
  // run through errorStop.
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

std::int32_t mul32(std::int32_t a, std::int32_t b) {
  std::int32_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

std::int64_t add64(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

std::int64_t mul64(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

// Rounds half up on the decimal digits, puts the sign back only when a digit is not zero, and pads
// on the left to width; a longer text is never cut.
std::string formatFixed(double value, int decimals, int width) {
  std::string text;
  if (std::isnan(value) || std::isinf(value)) {
    text = std::isnan(value) ? "Nan" : (value < 0 ? "-Inf" : "+Inf");
  } else {
    // The shortest decimal form that reads back as this double: its digits
    // are the "decimal value" that is rounded, so 0.125 gives 0.13.
    char buf[64];
    // The magnitude alone is converted, since the sign is added later; scientific form gives one
    // digit before the point and a signed exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string mantissa;
    for (char c : sci.substr(0, ePos)) {
      if (c != '.') mantissa.push_back(c);
    }
    int exponent = 0;
    // The "+" of a positive exponent is skipped before from_chars reads the number.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0),
                    sci.data() + sci.size(), exponent);
    // Digit of weight 10^p is mantissa[exponent - p], or 0 outside it.
    auto digitAt = [&](int p) -> int {
      const int idx = exponent - p;
      if (idx < 0 || idx >= static_cast<int>(mantissa.size())) return 0;
      return mantissa[static_cast<std::size_t>(idx)] - '0';
    };
    // top is at least 0, so weight 10^0 is always present and a value below one still gets its
    // integer digit.
    const int top = exponent > 0 ? exponent : 0;
    std::vector<int> digits;  // weights top .. -decimals
    for (int p = top; p >= -decimals; --p) digits.push_back(digitAt(p));
    // Only the first dropped digit decides: 0.125 with 2 decimals has mantissa "125" and exponent
    // -1, digits 0,1,2, next digit 5, so 0.13.
    if (digitAt(-decimals - 1) >= 5) {
      std::size_t i = digits.size();
      bool carry = true;
      while (carry && i > 0) {
        --i;
        if (++digits[i] == 10) {
          digits[i] = 0;
        } else {
          carry = false;
        }
      }
      // A carry out of the top digit adds one: 9.96 with 1 decimal becomes 1,0,0, printed as 10.0.
      if (carry) digits.insert(digits.begin(), 1);
    }
    const std::size_t intDigits = digits.size() - static_cast<std::size_t>(decimals);
    bool allZero = true;
    for (int d : digits) allZero = allZero && d == 0;
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals prints 0.00.
    if (value < 0 && !allZero) text.push_back('-');
    std::size_t first = 0;  // drop leading zeros of the integer part, keep one
    while (first + 1 < intDigits && digits[first] == 0) ++first;
    for (std::size_t i = first; i < intDigits; ++i) text.push_back(static_cast<char>('0' + digits[i]));
    if (decimals > 0) {
      text.push_back('.');
      for (std::size_t i = intDigits; i < digits.size(); ++i) {
        text.push_back(static_cast<char>('0' + digits[i]));
      }
    }
  }
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace equ
