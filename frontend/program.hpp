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
  bool takesRangeEnd;                 // --to=E: the scan ends after i1 = E
  std::span<const std::string_view> help;  // lines shown for "help" at the prompt
  std::string_view name;              // the program's file name, for --version
  std::span<const std::string_view> usage;  // the --help text, one line each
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

// The --help texts: usage, parameters, options, files and exit statuses.
// help2man builds the manual pages from them, so options start their lines.
inline constexpr std::string_view kKspanUsage[] = {
    "Usage: kspan LIST DETAIL [TESTS [DOTSTEP [K]]] [OPTION]...",
    "Draws random K-element sets of partitions from the list file Part(n) and reports",
    "the share of sets that generate Equ(n) and the average size of the sublattice",
    "each set generates.",
    "",
    "Parameters, in this order:",
    "  LIST     the Part(n) list file written by partgen, n <= 10",
    "  DETAIL   1: the report only; 2: also every generating set; 3: also every",
    "           set's sublattice size",
    "  TESTS    how many sets to draw (default 10)",
    "  DOTSTEP  one progress dot per that many tests, 0 for none (default 4)",
    "  K        the size of the sets, 2 to 8 (default 4)",
};
inline constexpr std::string_view kQuadspanRandUsage[] = {
    "Usage: quadspan-rand LIST DETAIL [TESTS [DOTSTEP]] [OPTION]...",
    "Draws random four-element sets of partitions from the list file Part(n) (a draw",
    "with a repeated partition is drawn again whole) and reports the share of sets",
    "that generate Equ(n) and the average size of the sublattice each set generates.",
    "",
    "Parameters, in this order:",
    "  LIST     the Part(n) list file written by partgen, n <= 10",
    "  DETAIL   1: the report only; 2: also every generating set; 3: also every",
    "           set's sublattice size",
    "  TESTS    how many sets to draw (default 10)",
    "  DOTSTEP  one progress dot per that many tests, 0 for none (default 4)",
};
inline constexpr std::string_view kQuadspanScanUsage[] = {
    "Usage: quadspan-scan LIST DETAIL [START] [OPTION]...",
    "Visits every four-element set {i1 < i2 < i3 < i4} of the list file Part(n),",
    "n <= 7, i1 from START on, and lists the sets that generate Equ(n).",
    "",
    "Parameters, in this order:",
    "  LIST     the Part(n) list file written by partgen",
    "  DETAIL   1: the report only; 2: also every generating set; 3: also every",
    "           set's sublattice size",
    "  START    the first i1 (default 1); with it the stop key Alt+R ends the scan",
    "           after the current i1 and the report names the range scanned",
};
inline constexpr std::string_view kQuadspanSieveUsage[] = {
    "Usage: quadspan-sieve BASE [RESULT]... [OPTION]...",
    "Reads the generating four-sets that quadspan-scan listed for the list file",
    "BASE.txt and reports those that hold two comparable partitions (that are not",
    "antichains), in BASE_comp.txt, which must not exist yet.",
    "",
    "Parameters:",
    "  BASE     the list file's name without \".txt\"",
    "  RESULT   the scan's result files, read in this order as one list (the",
    "           files of consecutive ranges of one scan); default BASE_r0.txt",
};
inline constexpr std::string_view kSeedOption[] = {
    "  --seed=S             draw from seed S, so that a run can be repeated",
    "                       (default: a seed from the clock)",
};
inline constexpr std::string_view kThreadOptions[] = {
    "  --threads=K          close sets on K threads (default: the CPUs the process",
    "                       may run on); the files are the same for every K",
    "  --closure=reference  the straightforward closures, for checking (one thread)",
};
inline constexpr std::string_view kRangeEndOption[] = {
    "  --to=E               end the scan after i1 = E, from START (1 when not",
    "                       given) to N - 3, with the report of a stop there;",
    "                       --continue keeps the E the scan was started with",
};
inline constexpr std::string_view kContinueOption[] = {
    "  --continue=FILE      go on with the killed or stopped scan whose output is",
    "                       FILE, from the last i1 its journal records",
};
inline constexpr std::string_view kCommonOptions[] = {
    "  --summary=FILE       also write a JSON summary of the run to FILE, which",
    "                       must not exist yet",
    "  -h, --help           show this text and exit",
    "      --version        show the name and version and exit",
};
inline constexpr std::string_view kUsageEnd[] = {
    "",
    "Each wait for Enter also ends when the console input ends (as with </dev/null).",
    "Exit status: 0 after a normal run, 1 after an error in the data or the",
    "parameters, 130 after a second Ctrl+C, 217 after a failed system operation.",
};
}  // namespace detail

inline constexpr ProgramRow kPrograms[] = {
    {Program::Kspan, "\"kspan\" ver. April 18 on k-generation of Equ(n); ", true, true, true, true, true, false,
     false, true, StopKeyRule::Always, false, false, false, false, detail::kKspanHelp, "kspan", detail::kKspanUsage},
    {Program::QuadspanRand, "\"quadspan\" ver. April 16 on 4-generation of Equ(n); ", true, true, true, false, true,
     false, false, true, StopKeyRule::Always, false, false, false, false, {}, "quadspan-rand",
     detail::kQuadspanRandUsage},
    {Program::QuadspanScan, "\"quadspan\" ver. April 14 on 4-generation of Equ(n); ", false, true, false, false, false,
     false, true, false, StopKeyRule::WithStartIndex, true, true, true, true, {}, "quadspan-scan",
     detail::kQuadspanScanUsage},
    {Program::QuadspanSieve, "\"quadspan\" ver. April 14 on 4-generation of Equ(n); ", false, false, false, false,
     false, true, false, false, StopKeyRule::Always, false, false, false, false, {}, "quadspan-sieve",
     detail::kQuadspanSieveUsage},
};

constexpr const ProgramRow& programRow(Program program) {
  return kPrograms[static_cast<int>(program)];
}
static_assert(programRow(Program::QuadspanSieve).program == Program::QuadspanSieve, "rows in the enum's order");

}  // namespace equ
