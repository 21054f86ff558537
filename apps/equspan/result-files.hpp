// result-files.hpp - the result files of kspan, quadspan-rand, quadspan-scan
// and quadspan-sieve read back: every set they list, by list index.
//
// A line that claims to name a set must be exactly what its program writes
// (the writers themselves decide: a line is taken when the writer, given the
// numbers read from it, gives the same line back); everything else in these
// files (banners, reports, notices) is passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "equspan/equspan.hpp"

namespace equ::cli {

struct ListedSet {
  enum class Kind {
    Generating,    // "... generate Equ(n)." of kspan, quadspan-rand, quadspan-scan
    Size,          // a sublattice's size, written at detail level 3
    NonAntichain,  // a set of quadspan-sieve's report, its members as codes
  };
  Kind kind = Kind::Generating;
  std::int64_t line = 0;              // the line naming it (the sieve's: its heading)
  std::vector<std::int32_t> members;  // in the file's order
  std::int32_t size = 0;              // the size the file gives; 0 when it gives none
};

const char* kindName(ListedSet::Kind kind);

// The list file the program that wrote a result file read, as the programs
// name their files: BASE_rC.EXT for BASE.EXT (C one character), BASE_comp.txt
// for BASE.txt. Empty for any other name.
std::string listFileOf(const std::string& resultFile);

// The n a result file is about, as its lines state it (Equ(n) in a result
// line, "n=" in a report); 0 when none does.
int statedElementCount(const std::string& file);

// Reads the file and hands over each set it lists, in file order, each closed
// again first. InputError naming the file and the line for a line that is not
// its program's, names a partition outside Equ, is about another n, or
// states what is false of its set (its size, that it generates, that two
// members are comparable); and for a file that is none of the four
// programs' and lists no set. Returns the number of sets.
std::int64_t readResultFile(const std::string& file, const Equ& equ,
                            const std::function<void(const ListedSet&)>& onSet);

}  // namespace equ::cli
