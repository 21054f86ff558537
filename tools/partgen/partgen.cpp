// partgen.cpp - the Part(n) generator: all partitions of {1..n}, sorted by
// code, written as number lines with block-notation companions; CR LF lines.
#include "tools/partgen/partgen.hpp"

#include "equspan/equ.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <ostream>

namespace equ {
namespace {

// 24 bytes hold any long in decimal, with its sign and the terminating NUL.
void appendNumber(std::string& text, long value) {
  char buf[24];
  const int len = std::snprintf(buf, sizeof buf, "%ld", value);
  text.append(buf, static_cast<std::size_t>(len));
}

// n = 3 gives "{1,...,3}", while 1 and 2 are spelled out in full.
std::string baseSetText(int n) {
  if (n == 1) return "{1}";
  if (n == 2) return "{1,2}";
  return "{1,...," + std::to_string(n) + "}";
}

void appendList(int n, std::string& text) {
  // Each of the n elements takes one byte, and each block, at most n of them, ends with a mark,
  // plus one end byte, so 2n + 1 bytes always suffice.
  const int width = 2 * n + 1;
  const std::vector<std::uint8_t> codes = partitionCodes(n, width);
  const std::size_t count = codes.size() / static_cast<std::size_t>(width);
  // The reservation is a size estimate only; the string still grows if it is short.
  text.reserve(count * static_cast<std::size_t>(6 * n + 16));
  // Only n = 1 has a count of 1, so it is the only case that takes the singular word.
  text += "Part(" + std::to_string(n) + "): the " + std::to_string(count) +
          (count == 1 ? " partition of " : " partitions of ") + baseSetText(n) + " in ascending order\r\n";
  text += "written by equspan partgen; each partition line is followed by its index and blocks\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* c = codes.data() + i * static_cast<std::size_t>(width);
    // Elements are stored as value + 1 and block marks as 1, so subtracting one prints the
    // elements and a 0 for each mark. The 0 end byte stops the loop, and "-1" closes the line.
    for (int p = 0; c[p] != 0; ++p) {
      appendNumber(text, c[p] - 1);
      text += ' ';
    }
    text += "-1\r\n#";
    appendNumber(text, static_cast<long>(i + 1));
    text += " {";
    for (int p = 0; c[p] != 0; ++p) {
      if (c[p] == 1) {
        // A mark followed by the end byte closes the last block; any other mark opens the next
        // one.
        text += c[p + 1] == 0 ? "}" : "},{";
      } else {
        // A comma goes only between two elements of the same block, never right after "{" or after
        // a mark.
        if (p > 0 && c[p - 1] != 1) text += ',';
        appendNumber(text, c[p] - 1);
      }
    }
    text += "\r\n";
  }
}

// The usage text uses LF line ends, unlike the CR LF list.
const char kUsage[] =
    "usage: partgen n [file]\n"
    "  writes the partition list file of Part(n), all partitions of {1,...,n} for\n"
    "  1 <= n <= 10, to the file (which must not exist yet) or to standard output\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the name and version and exit\n"
    "\n"
    "Exit status: 0 when the list was written, 1 for bad usage or a failed write.\n";

// A whole number 1..10 in plain decimal digits, nothing else.
bool parseElementCount(const std::string& text, int& n) {
  // At most two characters are allowed, so v cannot overflow; leading zeros pass, so "05" gives 5.
  if (text.empty() || text.size() > 2) return false;
  int v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < 1 || v > kPartgenMaxElements) return false;
  n = v;
  return true;
}

}  // namespace

std::vector<std::uint8_t> partitionCodes(int n, int width) {
  // An out-of-range n or too narrow a width yields an empty vector rather than partial rows.
  if (n < 1 || n > kPartgenMaxElements || width < 2 * n + 1) return {};
  // The library's Equ(n) holds the partitions in the list files' order.
  const Equ equ(n);
  const auto w = static_cast<std::size_t>(width);
  const auto own = static_cast<std::size_t>(equ.codeWidth());
  // The vector is filled with zeros first, so the bytes past each code's own width stay 0, as the
  // header promises.
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(equ.N()) * w, 0);
  for (std::int32_t i = 1; i <= equ.N(); ++i)
    std::copy(equ.code(i), equ.code(i) + own, codes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i - 1) * w));
  return codes;
}

std::string partitionListText(int n) {
  std::string text;
  if (n >= 1 && n <= kPartgenMaxElements) appendList(n, text);
  return text;
}

int runPartgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help and version are recognised only as the sole argument.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help" || args[0] == "--version")) {
    if (args[0] == "--version") {
      out << "partgen (equspan) " << EQUSPAN_VERSION << '\n';
    } else {
      out << kUsage;
    }
    // An answer that could not be written (standard output full or closed) is a failed write.
    out.flush();
    if (!out) {
      err << "partgen: could not write to standard output\n";
      return 1;
    }
    return 0;
  }
  if (args.empty() || args.size() > 2) {
    err << "partgen: expected the element count n and at most one file name\n" << kUsage;
    return 1;
  }
  int n = 0;
  if (!parseElementCount(args[0], n)) {
    err << "partgen: the element count must be a whole number from 1 to "
        << kPartgenMaxElements << ", not \"" << args[0] << "\"\n";
    return 1;
  }
  // The list text is built before the destination is chosen, so standard output and a file receive
  // the same bytes.
  const std::string text = partitionListText(n);
  if (args.size() == 1) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      err << "partgen: could not write the list to standard output\n";
      return 1;
    }
    return 0;
  }
  const std::string& name = args[1];
  // "x": created only when the name is free, so an existing file is never replaced.
  std::FILE* f = std::fopen(name.c_str(), "wbx");
  if (f == nullptr) {
    // errno is copied at once, before stream output can change it.
    const int e = errno;
    if (e == EEXIST) {
      err << "partgen: \"" << name << "\" exists already; choose a name that is not taken\n";
    } else {
      err << "partgen: cannot create \"" << name << "\": " << std::strerror(e) << "\n";
    }
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is checked as well, since buffered data may only fail to reach the disk when the file
  // is closed.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    const int e = errno;
    // The file is ours and incomplete: leave nothing that looks like a list.
    std::remove(name.c_str());
    err << "partgen: writing \"" << name << "\" failed: " << std::strerror(e) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace equ
