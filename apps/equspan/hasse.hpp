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

// Writes the diagram in the format file's name asks for to a temporary file
// beside it, and gives that the name file (never over an existing one) only
// when it is complete. When `dot` fails, a write fails or the run is ended
// by SIGINT, SIGTERM or SIGHUP, the temporary is removed and no file takes
// the name; InputError (dot failed, the name is taken) or std::system_error
// (the file could not be written) says so, naming the file.
void writeHasse(const std::string& file, HasseFormat format, const std::string& dot);

// The `dot` program on the PATH, empty when there is none.
std::string findDotProgram();

}  // namespace equ::cli
