// summary-file.hpp - the file of a run's JSON summary (--summary=FILE), one writer for every
// program: its name checked before the run, as a value each program words in its own way, and
// the summary written at the end, created new and whole or not at all.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/files.hpp"

namespace equ {

using SummaryJson = nlohmann::ordered_json;

// What stands in the way of creating the summary file, checked before a run
// computes, so that a long run never ends unable to write it.
enum class SummaryNameProblem { None, Exists, FolderMissing, FolderDenied, Other };

struct SummaryNameCheck {
  SummaryNameProblem problem = SummaryNameProblem::None;
  FileRefusal refusal = FileRefusal::None;  // Other: why, in refusalText's words
};

SummaryNameCheck checkSummaryFile(const std::string& name);

// How the write at the end went.
enum class SummaryWritten { Yes, Exists, Failed };

struct SummaryWrite {
  SummaryWritten outcome = SummaryWritten::Yes;
  std::string error;  // Failed: the system's reason ("Disk Full")
};

// Creates the file exclusively (an existing file is never replaced) with the
// summary as indented JSON and a line end. A write that fails leaves no file.
SummaryWrite writeSummaryFile(const std::string& name, const SummaryJson& summary);

}  // namespace equ
