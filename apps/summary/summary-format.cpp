// summary-format.cpp - the keys every summary shares.
#include "apps/summary/summary-format.hpp"

#include <cmath>

#include "equspan/stats.hpp"

#ifndef EQUSPAN_VERSION
#define EQUSPAN_VERSION "0"
#endif

namespace equ {

namespace {

double asDouble(Wide value) { return static_cast<double>(value); }

SummaryJson shareOf(const SummaryTotals& s) {
  const double value = s.t > 0 ? asDouble(s.g) / asDouble(s.t) : 0.0;
  SummaryJson share;
  share["value"] = value;
  if (s.exact) {
    // Every set was counted: the share is known exactly, and its interval
    // is the point itself, so that a reader can draw every summary alike.
    share["interval"] = {value, value};
    share["interval_method"] = "exact";
  } else {
    // A sampler draws far fewer than 2^63 sets.
    const ShareInterval w = s.t > 0 ? wilsonInterval(static_cast<std::int64_t>(s.g), static_cast<std::int64_t>(s.t))
                                    : ShareInterval{0.0, 1.0};
    share["interval"] = {w.low, w.high};
    share["interval_method"] = "wilson_95";
  }
  return share;
}

// The mean S/t, and the spread of the histogram's sizes (with t - 1 in the
// denominator), computed by the library's formula so that a sampler's
// figures are the library's to the last bit.
SummaryJson meanOf(const SummaryTotals& s) {
  Wide counted = 0;
  for (const Wide c : s.sizes) counted += c;
  const double deviation = sizeDeviation(s.sizes);
  SummaryJson mean;
  mean["value"] = s.t > 0 ? asDouble(s.S) / asDouble(s.t) : 0.0;
  // An exact mean has no sampling error.
  mean["standard_error"] = s.exact || counted < 2 ? 0.0 : deviation / std::sqrt(asDouble(counted));
  mean["standard_deviation"] = deviation;
  return mean;
}

}  // namespace

std::string countText(Wide count) { return wideText(count); }

SummaryJson summaryOf(const SummaryRun& run, const SummaryTotals* totals) {
  SummaryJson j;
  j["summary_format"] = kSummaryFormat;
  j["program"] = run.program;
  j["version"] = EQUSPAN_VERSION;
  j["input"] = run.input;
  j["n"] = run.n;
  j["N"] = run.N;
  j["k"] = run.k;
  j["finished"] = run.finished;
  if (totals != nullptr) {
    j["exact"] = totals->exact;
    j["t"] = countText(totals->t);
    j["g"] = countText(totals->g);
    j["share"] = shareOf(*totals);
    j["S"] = countText(totals->S);
    j["mean"] = meanOf(*totals);
    SummaryJson histogram = SummaryJson::array();
    for (std::size_t c = 0; c < totals->sizes.size(); ++c) {
      if (totals->sizes[c] == 0) continue;
      histogram.push_back({{"size", c}, {"sets", countText(totals->sizes[c])}});
    }
    j["histogram"] = histogram;
  }
  j["elapsed_seconds"] = run.elapsedSeconds;
  j["threads"] = run.threads;
  j["processes"] = run.processes;
  return j;
}

}  // namespace equ
