// summary.hpp - the file of a run's JSON summary (--summary=FILE): refused
// before the run when it cannot be created, written exclusively at its end.
// What goes in it is built by apps/summary/, in the form all programs share.
// The text files and the console are the same with or without it.
#pragma once

#include "partcore/summary-file.hpp"

namespace equ {

// True when the run was given --summary=FILE.
bool summaryWanted();
// Before the banner: a summary file that exists already is refused (status 1),
// so a long run never ends unable to write it.
void checkSummaryName();

// Creates the summary file exclusively and writes the object to it; a write
// that fails (a full disk) leaves no file and is the error stop, naming it.
void writeSummary(const SummaryJson& summary);

}  // namespace equ
