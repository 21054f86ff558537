// hasse.hpp - a sublattice's Hasse diagram (equ::hasseDot) written as DOT as
// it is, or drawn as SVG or PNG by Graphviz's `dot`.
#pragma once

#include <string>

#include "equspan/equspan.hpp"

namespace equ::cli {

enum class HasseFormat { Dot, Svg, Png };

// The format a file's name asks for (.dot or .gv, .svg, .png); InputError for
// any other name, for a name already taken (nothing is overwritten), and for
// SVG or PNG when `dot` is not on the PATH. Checked before any closure.
HasseFormat checkHasseTarget(const std::string& file);

// Creates file (never over an existing one) and writes the diagram there, in
// the format its name asks for. When `dot` fails, the file is removed and
// InputError says so.
void writeHasse(const std::string& file, HasseFormat format, const std::string& dot);

// The `dot` program on the PATH, empty when there is none.
std::string findDotProgram();

}  // namespace equ::cli
