// common.cpp - the lattice, partition texts and JSON of equspan's subcommands.
#include "apps/equspan/common.hpp"

#include <charconv>

#include "platform/platform.hpp"

namespace equ::cli {

// Texts of at most 60 characters are quoted whole. Longer ones keep only their first 60, then
// `..."` and the full count.
std::string quotedGiven(std::string_view text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + printable(text) + "\"";
  // The count is `text.size()`, the bytes given, not the length of the printable form shown.
  return "\"" + printable(text.substr(0, kShown)) + "...\" (" + std::to_string(text.size()) + " characters)";
}

int parseElementCount(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // `from_chars` alone would accept a number with text after it, such as "7x" read as 7; the end
  // check refuses that. Negative and out-of-range values fail the bound checks.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1 || n > Equ::kMaxElements) {
    throw InputError("N must be a number from 1 to " + std::to_string(Equ::kMaxElements) + ", not " +
                     quotedGiven(text));
  }
  return n;
}

Equ latticeFor(int n, const std::string& listFile) {
  if (listFile.empty()) return Equ(n);
  Equ equ = Equ::load(listFile);
  // A loaded list must match the N given, so a list of Part(6) used with N 7 is refused rather
  // than answering about the wrong lattice.
  if (equ.n() != n) {
    throw InputError("the list file \"" + printable(listFile) + "\" holds Part(" + std::to_string(equ.n()) +
                     "), not Part(" + std::to_string(n) + ")");
  }
  return equ;
}

void PartitionTexts::fillAll() {
  // Each index is touched through `operator[]` to fill its slot. Slot 0 stays empty; `texts_` has
  // N + 1 slots so that indices 1..N address it directly.
  for (std::int32_t i = 1; i <= equ_.N(); ++i) (*this)[i];
}

const std::string& PartitionTexts::operator[](std::int32_t index) {
  std::string& text = texts_[static_cast<std::size_t>(index)];
  // An empty slot is taken as not yet made. `texts_` is never resized after construction, so
  // returned references stay valid.
  if (text.empty()) text = equ_[index].text();
  return text;
}

std::string jsonText(const nlohmann::ordered_json& value) {
  // An indent of -1 puts everything on one line, and `ensure_ascii` false keeps UTF-8 as it is.
  // `replace` puts U+FFFD for invalid bytes instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json partitionJson(std::int32_t index, const std::string& text) {
  return {{"index", index}, {"partition", text}};
}

std::string indexList(const std::vector<std::int32_t>& indices) {
  std::string text;
  for (const std::int32_t i : indices) {
    // A blank goes before every index but the first; an empty list gives an empty string.
    if (!text.empty()) text += ' ';
    text += std::to_string(i);
  }
  return text;
}

}  // namespace equ::cli
