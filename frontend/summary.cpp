// summary.cpp - the JSON summary of a run.
#include "frontend/summary.hpp"

#include <string>

#include "frontend/params.hpp"
#include "partcore/fatal.hpp"
#include "partcore/table.hpp"
#include "platform/platform.hpp"

namespace equ {

bool summaryWanted() { return !params().summaryFile.empty(); }

void checkSummaryName() {
  if (!summaryWanted()) return;
  const std::string& name = params().summaryFile;
  if (nameExists(name)) {
    fatalError("The summary file " + printable(name) + " exists already; name one that does not.");
  }
  // A folder that is missing or may not be written would only show at the
  // end of the run, with everything computed and the summary lost.
  const FileRefusal refusal = creatableFile(name);
  if (refusal == FileRefusal::Missing) {
    fatalError("The summary file " + printable(name) + " cannot be created: its folder does not exist.");
  } else if (refusal == FileRefusal::Denied) {
    fatalError("The summary file " + printable(name) + " cannot be created: its folder may not be written.");
  } else if (refusal != FileRefusal::None) {
    fatalError("The summary file " + printable(name) + " " + std::string(refusalText(refusal)) + ".");
  }
}

SummaryJson summaryHead(Program program) {
  const PartitionTable& tab = table();
  SummaryJson s;
  s["program"] = std::string(programRow(program).name);
  s["version"] = EQUSPAN_VERSION;
  s["list_file"] = params().inputName;
  s["n"] = tab.ne;
  s["N"] = tab.N;
  return s;
}

void addTotals(SummaryJson& summary, std::int64_t t, std::int64_t g, std::int64_t S, const SizeHistogram& sizes,
               bool sampled) {
  summary["t"] = t;
  summary["g"] = g;
  summary["S"] = S;
  SummaryJson share;
  share["value"] = t > 0 ? static_cast<double>(g) / static_cast<double>(t) : 0.0;
  if (sampled) {
    const ShareInterval w = wilsonInterval(g, t);
    share["wilson_95"] = {w.low, w.high};
  }
  summary["share"] = share;
  SummaryJson mean;
  mean["value"] = t > 0 ? static_cast<double>(S) / static_cast<double>(t) : 0.0;
  // A scan visits every set of its range: its mean has no sampling error.
  mean["standard_error"] = sampled ? sizes.standardError() : 0.0;
  mean["standard_deviation"] = sizes.standardDeviation();
  summary["mean_size"] = mean;
  summary["histogram_exact"] = !sampled;
  SummaryJson histogram = SummaryJson::object();
  const std::vector<std::int64_t>& counts = sizes.counts();
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c] != 0) histogram[std::to_string(c)] = counts[c];
  }
  summary["size_histogram"] = histogram;
}

void writeSummary(const SummaryJson& summary) {
  const std::string& name = params().summaryFile;
  OutputFile file;
  if (!file.createExclusive(name)) {
    fatalError("The summary file " + printable(name) + " appeared during the run; the summary was not written.");
  }
  file.write(summary.dump(2) + "\n");
  file.close();
}

}  // namespace equ
