// setup.hpp - the set-up of a run: banner, parameters, input file from the
// parameter or the prompt, and an output file under a name that is still free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/params.hpp"

namespace equ {

// The banner line of a program, attribution notice included.
std::string bannerLine(Program program);
// The line acknowledging support, written after the banner.
std::string_view acknowledgementLine();

// The whole set-up of the program (the sequence of its table). With
// --continue no output file is created: the run goes on in the named one.
void runSetup(Program program);
// Parameter 1, else the prompt; leaves runFiles().input open and
// params().inputName set; refuses an empty file.
void openInputFile(Program program);
// The output name for alphabet character c: base + "_r" + c + extension,
// cut to 255 characters; outputNameUncut as it would be.
std::string outputName(const std::string& inputName, char c);
std::string outputNameUncut(const std::string& inputName, char c);
// The progress journal kept next to a scan's output file.
std::string journalName(const std::string& outputName);
// "The file name is longer than 255 characters: " and the name, made printable.
std::string tooLongMessage(const std::string& name);
// Creates runFiles().output under the first free name of the 34.
void createOutputFile();
// quadspan-sieve: the result files to read, in order: parameters 2 and on,
// else base + "_r0.txt"; and the report it writes, base + "_comp.txt".
std::vector<std::string> sieveResultNames(const std::string& base);
std::string sieveReportName(const std::string& base);
// quadspan-sieve: opens base + ".txt", checks that every result file can be
// read (each is opened in turn as runFiles().result while it is sieved) and
// creates the report.
void openSieveFiles(const std::string& base);

// runSetup, then clears stopRequested and startIndexGiven, then reads the
// list file with the program's reader options.
void loadTable(Program program);

}  // namespace equ
