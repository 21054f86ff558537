// census-report.cpp - the report's lines, its strata table with aligned columns, and the summary.
#include "apps/kspan-census/census-report.hpp"

#include <algorithm>
#include <cstdio>

#include "apps/kspan-census/census-io.hpp"
#include "distrib/units.hpp"

namespace equ {

namespace {

// A zero whole gives "0" rather than dividing by zero; otherwise part 1 of whole 3 at 6 decimals
// gives "33.333333".
std::string percent(Wide part, Wide whole, int decimals) {
  if (whole == 0) return "0";
  // The product is taken in long double, so it cannot overflow Wide.
  const long double v = static_cast<long double>(part) * 100.0L / static_cast<long double>(whole);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return text;
}

// A zero denominator gives "0"; otherwise 7 over 2 at 6 decimals gives "3.500000".
std::string ratio(Wide num, Wide den, int decimals) {
  if (den == 0) return "0";
  const long double v = static_cast<long double>(num) / static_cast<long double>(den);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return text;
}


// The table of the strata: one line per block type, the columns aligned.
std::vector<std::string> strataTable(const CensusFigures& f) {
  const bool byOrbits = f.method == CensusMethod::Orbits;
  // The header row; the two orbit columns appear only with the orbits method, in both the header
  // and each row.
  std::vector<std::vector<std::string>> rows = {{"type", "t", "g", "S", "non-antichain"}};
  if (byOrbits) {
    rows[0].emplace_back("orbits");
    rows[0].emplace_back("generating");
  }
  for (const auto& [type, m] : f.strata) {
    rows.push_back({blockTypeText(type, f.k), wideText(m.t), wideText(m.g), wideText(m.S), wideText(m.nonAntichain)});
    if (byOrbits) {
      rows.back().push_back(std::to_string(m.orbits));
      rows.back().push_back(std::to_string(m.generatingOrbits));
    }
  }
  // Each column's width is its longest cell, the header included.
  std::vector<std::size_t> width(rows[0].size(), 0);
  for (const auto& r : rows) {
    for (std::size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  }
  std::vector<std::string> lines;
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t c = 0; c < r.size(); ++c) {
      // The type left-aligned, the numbers right-aligned.
      const std::string pad(width[c] - r[c].size(), ' ');
      // A two-blank gap precedes every column after the first; with a width of 5, "12" is padded
      // to "   12".
      line += c == 0 ? r[c] + pad : "  " + pad + r[c];
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

SummaryJson summaryJson(const CensusFigures& f, const Options& o, double seconds, std::int64_t resumedUnits,
                        std::int64_t units, const std::vector<std::string>& containing) {
  const bool byOrbits = f.method == CensusMethod::Orbits;
  // processGroup().size records how many ranks the run used.
  const SummaryRun run{kProgram, o.list, f.n, f.N, f.k, true, seconds, o.threads, processGroup().size};
  const SummaryTotals totals{true, f.t, f.g, f.S, f.sizes};
  SummaryJson j = summaryOf(run, &totals);
  if (byOrbits) {
    // Each histogram entry also says how many orbits of k-sets it holds.
    std::size_t entry = 0;
    for (std::size_t c = 0; c < f.sizes.size(); ++c) {
      if (f.sizes[c] != 0) j["histogram"][entry++]["orbits"] = countText(f.sizeOrbits[c]);
    }
  }
  j["method"] = methodText(f.method);
  if (!f.containing.empty()) {
    j["containing"] = f.containing;
    j["containing_partitions"] = containing;
  }
  j["non_antichain_generating"] = countText(f.nonAntichain);
  j["orbits_closed"] = countText(f.orbits);
  if (byOrbits) {
    j["set_orbits"] = countText(f.setOrbits);
    j["generating_orbits"] = countText(f.generatingOrbits);
  }
  // Left out when part of the counts came from a journal that did not keep them.
  if (f.minimalKnown) {
    j["minimal_generating"] = countText(f.minimal);
    if (byOrbits) j["minimal_generating_orbits"] = countText(f.minimalOrbits);
  }
  // A journal of the first format has no strata: the key is then left out.
  if (!f.strata.empty()) {
    SummaryJson strata = SummaryJson::array();
    for (const auto& [type, m] : f.strata) {
      SummaryJson s = {{"type", blockTypeText(type, f.k)}, {"t", countText(m.t)},
                       {"g", countText(m.g)},               {"S", countText(m.S)},
                       {"non_antichain", countText(m.nonAntichain)}};
      if (byOrbits) {
        s["orbits"] = countText(m.orbits);
        s["generating_orbits"] = countText(m.generatingOrbits);
      }
      strata.push_back(s);
    }
    j["strata"] = strata;
  }
  // The catalogue's file, conditions and format are recorded only when a catalogue was written.
  if (!o.catalogue.empty()) j["catalogue"] = {{"file", o.catalogue}, {"where", o.where}, {"json", o.json}};
  j["units"] = units;
  // units_from_journal tells how many of the units came from a resumed journal rather than this
  // run.
  j["units_from_journal"] = resumedUnits;
  return j;
}

std::vector<std::string> censusReport(const CensusFigures& f, const std::string& listName,
                                      const std::vector<std::string>& containing) {
  const std::string k = std::to_string(f.k);
  const bool byOrbits = f.method == CensusMethod::Orbits;
  // The title line; N is the size of Part(n), the list loaded.
  std::vector<std::string> lines = {"kspan-census of " + listName + ": n=" + std::to_string(f.n) + ", N=|Part(" +
                                    std::to_string(f.n) + ")|=" + std::to_string(f.N) + ", k=" + k};
  if (f.containing.empty()) {
    lines.push_back("t = C(N, k) = " + wideText(f.t) + " " + k + "-element subsets");
  } else {
    // Every figure below is of the sets that hold all of these.
    std::string named;
    for (std::size_t i = 0; i < f.containing.size(); ++i) {
      named += (i > 0 ? ", " : "") + std::to_string(f.containing[i]) +
               (i < containing.size() ? " (" + containing[i] + ")" : std::string());
    }
    const std::string j = std::to_string(f.containing.size());
    const bool several = f.containing.size() > 1;
    // The census of such sets runs by orbits only.
    lines.push_back("containing: " + named + "; orbits under the renamings that map " +
                    (several ? "them onto themselves" : "it onto itself"));
    // With j partitions fixed, only k-j members remain to choose from the other N-j.
    lines.push_back("t = C(N-" + j + ", k-" + j + ") = " + wideText(f.t) + " " + k + "-element subsets containing " +
                    (several ? "them" : "it"));
  }
  lines.insert(lines.end(), {
      "g = " + wideText(f.g) + " generate Equ(" + std::to_string(f.n) + "), " + percent(f.g, f.t, 6) + "% of t",
      "S = " + wideText(f.S) + " summed sublattice sizes, mean " + ratio(f.S, f.t, 6) + " (" +
          percent(f.S, f.t * static_cast<Wide>(std::max(f.N, 1)), 6) + "% of N)",
      "generating " + k + "-sets holding two comparable partitions: " + wideText(f.nonAntichain),
      "orbits of " + std::to_string(f.k - 1) + "-element subsets closed: " + std::to_string(f.orbits),
  });
  if (byOrbits) {
    lines.push_back("orbits of " + k + "-element subsets: " + std::to_string(f.setOrbits) + ", of generating ones: " +
                    std::to_string(f.generatingOrbits));
  }
  if (f.minimalKnown) {
    lines.push_back("minimal generating " + k + "-sets (no " + std::to_string(f.k - 1) + " of their members generate): " +
                    wideText(f.minimal) + (byOrbits ? ", in " + std::to_string(f.minimalOrbits) + " orbits" : ""));
  }
  lines.push_back("sublattice size: number of " + k + "-sets" + (byOrbits ? " (orbits)" : ""));
  // The index c is the sublattice size, and sizes no set reaches are skipped.
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] == 0) continue;
    lines.push_back(std::to_string(c) + ": " + wideText(f.sizes[c]) +
                    (byOrbits ? " (" + std::to_string(f.sizeOrbits[c]) + ")" : ""));
  }
  // A journal that kept no strata leaves the table out, as the summary does.
  if (!f.strata.empty()) {
    lines.push_back("by block type (the members' block counts):");
    for (const std::string& line : strataTable(f)) lines.push_back(line);
  }
  return lines;
}

}  // namespace equ
