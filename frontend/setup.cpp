// setup.cpp - what every program does before loading its table: banner, parameters,
// the input file (parameter or prompt) and an output file that never replaces an earlier one.
#include "frontend/setup.hpp"

#include "platform/platform.hpp"
#include "frontend/stop-key.hpp"
#include "frontend/summary.hpp"
#include "partcore/fatal.hpp"
#include "partcore/reader.hpp"
#include "partcore/table.hpp"

namespace equ {
namespace {

// The characters that tell output files apart: no l and no w, 34 in all.
constexpr std::string_view kOutputAlphabet = "0123456789abcdefghijkmnopqrstuvxyz";

std::string cut(std::string text) {
  if (text.size() > kMaxLine) text.resize(kMaxLine);
  return text;
}

void baseSetNotice() {
  Console& con = console();
  con.line("  ne:=|base set|<=" + std::to_string(kLargeLimits.nmax) +
           "; check Bell(nmax)<=bnnmax! Press <enter>");
  waitForEnter();
  con.line();
}

}  // namespace

std::string bannerLine(Program program) {
  std::string line(programRow(program).banner);
  line.append(kAttribution);
  return line;
}

std::string_view acknowledgementLine() {
  return "equspan thanks everyone who supported this work on the generation of Equ(n).";
}

void runSetup(Program program) {
  const ProgramRow& row = programRow(program);
  Console& con = console();
  // Parameter errors come before anything is written.
  checkSummaryName();
  if (row.readsTestsAndDots) readTestsAndDotStep();
  if (row.readsSubsetSize) readSubsetSize();
  con.line(bannerLine(program));
  if (row.opensOwnFiles) {
    openSieveFiles(paramText(1));
    return;
  }
  con.line(acknowledgementLine());
  showHelp();
  if (row.baseSetNotice) {
    baseSetNotice();
  } else {
    con.line();
  }
  readDetailLevel();
  openInputFile(program);
  // A continuation writes into the file it continues, opened once the
  // table is known to be the one that file was made from.
  if (params().continueName.empty()) createOutputFile();
}

void openInputFile(Program) {
  Console& con = console();
  TextReader& input = runFiles().input;
  std::string name = paramText(1);
  // A parameter naming no readable file leads to the prompt without a word
  // about it; only a name too long to be opened at all is worth one.
  const FileRefusal refusal = name.empty() ? FileRefusal::Missing : input.openChecked(name);
  if (refusal != FileRefusal::None) {
    if (refusal == FileRefusal::NameTooLong) con.line(tooLongMessage(name));
    for (;;) {
      con.write("Enter the name of input file or enter \"help\" (without quotion marks): ");
      if (!con.readLine(name)) {
        // Nobody is left to type a name: waiting would never end.
        fatalError("No input file: the console input ended before a file name was given.");
      }
      if (name == "help") {
        showHelp();
        continue;
      }
      if (name.empty()) continue;
      if (input.open(name)) break;
      con.line("This file does not exist!\a");
    }
  }
  con.line(printable(name) + " has been opened.");
  params().inputName = name;
  if (input.atEnd()) fatalError("Error: empty file is not allowed.");
}

std::string tooLongMessage(const std::string& name) {
  return "The file name is longer than 255 characters: " + printable(name);
}

std::string outputName(const std::string& inputName, char c) { return cut(outputNameUncut(inputName, c)); }

std::string journalName(const std::string& outputName) { return outputName + ".journal"; }

std::string outputNameUncut(const std::string& inputName, char c) {
  // The extension starts at the last "." unless a folder separator follows it.
  const std::size_t dot = inputName.rfind('.');
  const std::size_t folder = inputName.find_last_of("\\/:");
  const bool hasExtension = dot != std::string::npos && (folder == std::string::npos || dot > folder);
  const std::size_t baseLength = hasExtension ? dot : inputName.size();
  std::string name = inputName.substr(0, baseLength);
  name.append("_r");
  name.push_back(c);
  if (hasExtension) name.append(inputName, dot);
  return name;
}

void createOutputFile() {
  const std::string& inputName = params().inputName;
  // A name cut to fit would be some other file's name.
  if (outputNameUncut(inputName, '0').size() > kMaxLine) {
    fatalError("The output file's name would be longer than 255 characters: " + printable(inputName));
  }
  const bool journal = programRow(params().program).keepsJournal;
  for (const char c : kOutputAlphabet) {
    const std::string name = outputName(inputName, c);
    // Taken means present in any form, even one we may not read; a journal
    // left without its file takes the name too, since a continuation of
    // that file would find it.
    if (nameExists(name) || (journal && nameExists(journalName(name)))) continue;
    // Created exclusively: a file of this name that appeared since the check
    // (another run on the same input) is left alone and the next name tried.
    if (runFiles().output.createExclusive(name)) return;
  }
  fatalError("Error: delete some of the " + printable(inputName) + "_r? files!");
}

std::vector<std::string> sieveResultNames(const std::string& base) {
  std::vector<std::string> names;
  for (int p = 2; hasParam(p); ++p) names.push_back(paramText(p));
  if (names.empty()) names.push_back(base + "_r0.txt");
  return names;
}

std::string sieveReportName(const std::string& base) { return base + "_comp.txt"; }

void openSieveFiles(const std::string& base) {
  RunFiles& files = runFiles();
  const std::string listName = base + ".txt";
  const std::string outName = sieveReportName(base);
  if (outName.size() > kMaxLine) fatalError(tooLongMessage(outName));
  if (!files.input.open(listName)) fatalError("No " + printable(listName) + "  file was found as f");
  // Every result file is looked at before the report is created, so a missing
  // one leaves nothing behind.
  for (const std::string& resultName : sieveResultNames(base)) {
    if (!canOpenForReading(resultName)) fatalError("No " + printable(resultName) + "  file was found as f2");
  }
  // An earlier report is never overwritten, readable or not.
  if (!files.output.createExclusive(outName)) fatalError("Error (code ZvQ): delete " + printable(outName));
  params().inputName = listName;
  files.output.line(acknowledgementLine());
  files.output.line();
  Console& con = console();
  con.line(acknowledgementLine());
  con.line();
}

void loadTable(Program program) {
  runSetup(program);
  stopRequested = false;
  startIndexGiven = false;
  ReaderOptions options;
  const ProgramRow& row = programRow(program);
  options.echoHeaders = row.echoHeaders;
  if (row.progressCommas) {
    options.progressCommas = true;
    options.commaStep = params().commaStep;
  }
  readTable(runFiles().input, options);
}

}  // namespace equ
