// common.hpp - what equspan's subcommands share: the lattice they ask about,
// partitions as text, and JSON written safely.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "equspan/equspan.hpp"

namespace equ::cli {

inline constexpr const char* kProgram = "equspan";

// A result that could not be written (standard output closed or full, a
// failed write to an output file): the platform's failure, not the user's.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The base set size given on the command line: 1..10, else InputError
// quoting the text.
int parseElementCount(std::string_view text);

// Text the user gave, quoted in a message: printable, and only its start
// when it is long ("1111...\" (100000 characters)" after an opening quote).
std::string quotedGiven(std::string_view text);

// Equ(n), built in memory, or read from listFile when one is given; that file
// must then be the standard list of Part(n).
Equ latticeFor(int n, const std::string& listFile);

// Block notation of every index, made once: the batch and file readers print
// the same few partitions millions of times.
class PartitionTexts {
 public:
  explicit PartitionTexts(const Equ& equ) : equ_(equ), texts_(static_cast<std::size_t>(equ.N()) + 1) {}
  // All of them now, so that several threads may read them afterwards.
  void fillAll();
  const std::string& operator[](std::int32_t index);
  // Only after fillAll (or for indices already asked for): no writes.
  const std::string& get(std::int32_t index) const { return texts_[static_cast<std::size_t>(index)]; }

 private:
  const Equ& equ_;
  std::vector<std::string> texts_;
};

// JSON text on one line. Text that is not UTF-8 (a file's name) is replaced
// character by character instead of ending the run.
std::string jsonText(const nlohmann::ordered_json& value);

// {"index": i, "partition": "12|34|567"}
nlohmann::ordered_json partitionJson(std::int32_t index, const std::string& text);

// Index lists as "222 521 590 843".
std::string indexList(const std::vector<std::int32_t>& indices);

}  // namespace equ::cli
