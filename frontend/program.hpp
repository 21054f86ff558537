// program.hpp - one row per console program: what its front end does, read by
// the set-up, the parameters, the stop key and the closing sequence.
#pragma once

#include <span>
#include <string_view>

namespace equ {

enum class Program { Kspan, QuadspanRand, QuadspanScan, QuadspanSieve };

// The attribution that ends every banner line; the start and end lines of a
// run carry the same words.
inline constexpr std::string_view kAttribution = "equspan, an open toolkit for partition lattices";

// When Alt+R is looked at during a run (signals count always).
enum class StopKeyRule { Always, WithStartIndex };

struct ProgramRow {
  Program program;
  std::string_view banner;            // the banner line before the attribution
  bool takesSeed;                     // --seed=S: the program draws at random
  bool takesThreads;                  // --threads=K
  bool readsTestsAndDots;             // parameters 3 and 4 before the banner
  bool readsSubsetSize;               // parameter 5 before the banner
  bool baseSetNotice;                 // the notice and its wait after the banner; else one blank line
  bool opensOwnFiles;                 // the sieve: its files come from a base name, no prompt
  bool echoHeaders;                   // the list reader echoes the two header lines
  bool progressCommas;                // the list reader writes progress commas
  StopKeyRule stopKey;
  bool endLine;                       // "Computation terminated at" before the elapsed time
  bool indentedThanks;                // the closing thank-you line indented by eight blanks
  bool keepsJournal;                  // a progress journal beside the output file; --continue=<file>
  std::span<const std::string_view> help;  // lines shown for "help" at the prompt
};

namespace detail {
inline constexpr std::string_view kKspanHelp[] = {
    "The program counts random k-element subsets generating Part(n).",
    "It is controlled by parameters (use a shortcut in Windows).",
    "The parameters are, in this order:",
    ": input file (in the same folder) with Part(n); n is implicit in it",
    ": How much details? (1,2,3,4",
    "  How many random tests?",
    "  How frequently print a dot?",
    "  The size of candidate generating subsets, 2,...,8; default=4).",
    "",
};
}  // namespace detail

inline constexpr ProgramRow kPrograms[] = {
    {Program::Kspan, "\"kspan\" ver. April 18 on k-generation of Equ(n); ", true, true, true, true, true, false,
     false, true, StopKeyRule::Always, false, false, false, detail::kKspanHelp},
    {Program::QuadspanRand, "\"quadspan\" ver. April 16 on 4-generation of Equ(n); ", true, true, true, false, true,
     false, false, true, StopKeyRule::Always, false, false, false, {}},
    {Program::QuadspanScan, "\"quadspan\" ver. April 14 on 4-generation of Equ(n); ", false, true, false, false, false,
     false, true, false, StopKeyRule::WithStartIndex, true, true, true, {}},
    {Program::QuadspanSieve, "\"quadspan\" ver. April 14 on 4-generation of Equ(n); ", false, false, false, false,
     false, true, false, false, StopKeyRule::Always, false, false, false, {}},
};

constexpr const ProgramRow& programRow(Program program) {
  return kPrograms[static_cast<int>(program)];
}
static_assert(programRow(Program::QuadspanSieve).program == Program::QuadspanSieve, "rows in the enum's order");

}  // namespace equ
