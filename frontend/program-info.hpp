// program-info.hpp - the answers to --help and --version, given before anything
// else a program does: no banner, no waits, text to the given stream.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "frontend/program.hpp"

namespace equ {

// "kspan (equspan) 0.1": the program's name and the project's version.
std::string versionLine(std::string_view programName);
// The program's usage, parameters and options (those its row accepts).
void writeHelp(Program program, std::ostream& out);

// When an argument is exactly --help, -h or --version (the first one found
// counts), writes the answer to out and returns true: the program then ends
// with infoAnswerStatus. A file of such a name is given as ./--help.
bool answerInfoRequest(Program program, int argc, const char* const* argv, std::ostream& out);
// The status after answerInfoRequest: 0, or 217 (with a line on err) when
// the answer could not be written, as any other output that fails.
int infoAnswerStatus(Program program, std::ostream& out, std::ostream& err);

}  // namespace equ
