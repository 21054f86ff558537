// census-catalogue.cpp - the catalogue's conditions and lines. The members are listed ascending by
// index, so that a line names its set the same way whatever order the census built it in.
#include "apps/kspan-census/census-catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "equspan/equ.hpp"

namespace equ {

namespace {

bool readCount(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0;
}

std::string readCondition(const std::string& w, std::int32_t k, CatalogueConditions& f) {
  std::int32_t c = 0;
  if (w == "generating") {
    f.generating = true;
  } else if (w == "non-antichain") {
    f.nonAntichain = true;
  } else if (w == "first-of-size") {
    f.firstOfSize = true;
  } else if (w.rfind("size>=", 0) == 0 && readCount(std::string_view(w).substr(6), c)) {
    f.sizeAtLeast = std::max(f.sizeAtLeast, c);
  } else if (w.rfind("size=", 0) == 0 && readCount(std::string_view(w).substr(5), c)) {
    if (f.sizeIs >= 0 && f.sizeIs != c) return "--where asks for two sizes, " + std::to_string(f.sizeIs) + " and " + w.substr(5);
    f.sizeIs = c;
  } else if (w.rfind("type=", 0) == 0) {
    const std::uint32_t t = blockTypeOf(std::string_view(w).substr(5), k);
    if (t == 0) return "--where " + w + ": a type lists " + std::to_string(k) + " block counts from 1 to 10, as 2-2-3-7";
    if (f.type != 0 && f.type != t) return "--where asks for two block types";
    f.type = t;
  } else {
    return "--where " + w + ": not one of generating, non-antichain, size=C, size>=C, type=B1-B2-..., first-of-size or or";
  }
  return {};
}

}  // namespace

std::string CatalogueConditions::text() const {
  std::vector<std::string> parts;
  if (generating) parts.emplace_back("generating");
  if (nonAntichain) parts.emplace_back("non-antichain");
  if (sizeIs >= 0) parts.push_back("size=" + std::to_string(sizeIs));
  if (sizeAtLeast >= 0) parts.push_back("size>=" + std::to_string(sizeAtLeast));
  if (type != 0) {
    std::int32_t k = 0;
    for (std::uint32_t t = type; t != 0; t >>= 4) ++k;
    parts.push_back("type=" + blockTypeText(type, k));
  }
  if (firstOfSize) parts.emplace_back("first-of-size");
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i > 0 ? "," : "") + parts[i];
  return parts.empty() ? "all" : s;
}

bool CatalogueConditions::passesAlone(std::int32_t size, bool antichain, std::uint32_t t, std::int32_t N) const {
  return (!generating || size == N) && (!nonAntichain || !antichain) && (sizeIs < 0 || size == sizeIs) &&
         (sizeAtLeast < 0 || size >= sizeAtLeast) && (type == 0 || t == type);
}

std::string CatalogueFilter::text() const {
  std::string s = json ? "json:" : "tsv:";
  for (std::size_t a = 0; a < alternatives.size(); ++a) s += (a > 0 ? "|" : "") + alternatives[a].text();
  return s;
}

std::string parseCatalogueFilter(const std::vector<std::string>& where, std::int32_t k, CatalogueFilter& f) {
  f.alternatives.assign(1, CatalogueConditions{});
  bool empty = true;
  for (const std::string& w : where) {
    if (w == "or") {
      if (empty) return "--where: \"or\" stands between conditions";
      f.alternatives.emplace_back();
      empty = true;
      continue;
    }
    const std::string why = readCondition(w, k, f.alternatives.back());
    if (!why.empty()) return why;
    empty = false;
  }
  if (empty && f.alternatives.size() > 1) return "--where: \"or\" stands between conditions";
  // Bits of a candidate's mask name the alternatives.
  if (f.alternatives.size() > 32) return "--where: at most 32 alternatives";
  return {};
}

std::string catalogueHeader(const CatalogueFilter& f) {
  return f.json ? std::string() : "members\tpartitions\tsize\torbit_size\tstabiliser\tantichain\ttype\n";
}

std::vector<CatalogueCandidate> catalogueCandidates(const Equ& equ, std::int32_t k, const CatalogueFilter& f,
                                                    const std::vector<CensusOrbit>& orbits) {
  std::vector<CatalogueCandidate> out;
  const std::int32_t N = equ.N();
  // The sizes this unit has offered each first-of-size alternative: a later
  // orbit of the same size can never be its first.
  std::vector<std::vector<char>> offered(f.alternatives.size());
  for (const CensusOrbit& o : orbits) {
    std::uint32_t mask = 0;
    for (std::size_t a = 0; a < f.alternatives.size(); ++a) {
      const CatalogueConditions& c = f.alternatives[a];
      if (!c.passesAlone(o.size, o.antichain, o.type, N)) continue;
      if (c.firstOfSize) {
        std::vector<char>& seen = offered[a];
        if (seen.empty()) seen.assign(static_cast<std::size_t>(N) + 1, 0);
        if (seen[static_cast<std::size_t>(o.size)] != 0) continue;
        seen[static_cast<std::size_t>(o.size)] = 1;
      }
      mask |= std::uint32_t{1} << a;
    }
    if (mask == 0) continue;
    CatalogueCandidate& cand = out.emplace_back();
    cand.size = o.size;
    cand.alternatives = mask;
    std::string& line = cand.line;
    std::vector<std::int32_t> members(o.members, o.members + std::min(k, 8));
    std::sort(members.begin(), members.end());
    if (f.json) {
      nlohmann::json j;
      j["members"] = members;
      nlohmann::json parts = nlohmann::json::array();
      for (const std::int32_t x : members) parts.push_back(equ[x].text());
      j["partitions"] = parts;
      j["size"] = o.size;
      j["orbit_size"] = o.orbitSize;
      j["stabiliser"] = o.stabiliser;
      j["antichain"] = o.antichain;
      j["type"] = blockTypeText(o.type, k);
      line = j.dump() + "\n";
      continue;
    }
    for (std::size_t i = 0; i < members.size(); ++i) line += (i > 0 ? "," : "") + std::to_string(members[i]);
    line += '\t';
    for (std::size_t i = 0; i < members.size(); ++i) line += (i > 0 ? " " : "") + equ[members[i]].text();
    line += '\t' + std::to_string(o.size) + '\t' + std::to_string(o.orbitSize) + '\t' + std::to_string(o.stabiliser) +
            '\t' + (o.antichain ? "yes" : "no") + '\t' + blockTypeText(o.type, k) + '\n';
  }
  return out;
}

std::string candidateBytes(const std::vector<CatalogueCandidate>& candidates) {
  std::string out;
  for (const CatalogueCandidate& c : candidates) {
    out += std::to_string(c.size) + ' ' + std::to_string(c.alternatives) + ' ' + c.line;
  }
  return out;
}

bool readCandidateBytes(std::string_view bytes, std::vector<CatalogueCandidate>& candidates) {
  candidates.clear();
  while (!bytes.empty()) {
    // A line is TSV or one JSON object: neither holds a line end before its last byte.
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = bytes.substr(0, end + 1);
    bytes.remove_prefix(end + 1);
    CatalogueCandidate& c = candidates.emplace_back();
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    const std::string_view size = line.substr(0, a), mask = line.substr(a + 1, b - a - 1);
    if (std::from_chars(size.data(), size.data() + size.size(), c.size).ptr != size.data() + size.size() ||
        std::from_chars(mask.data(), mask.data() + mask.size(), c.alternatives).ptr != mask.data() + mask.size() ||
        size.empty() || mask.empty()) {
      return false;
    }
    c.line = line.substr(b + 1);
  }
  return true;
}

CatalogueSelection::CatalogueSelection(const CatalogueFilter& filter, std::int32_t N, std::int32_t k)
    : filter_(filter), N_(N), k_(k), met_(filter.alternatives.size()) {
  for (std::size_t a = 0; a < met_.size(); ++a) {
    if (filter.alternatives[a].firstOfSize) met_[a].assign(static_cast<std::size_t>(N) + 1, 0);
  }
}

std::string CatalogueSelection::take(const std::vector<CatalogueCandidate>& candidates) {
  std::string out;
  for (const CatalogueCandidate& c : candidates) {
    bool listed = false;
    for (std::size_t a = 0; a < met_.size(); ++a) {
      if ((c.alternatives >> a & 1U) == 0) continue;
      if (met_[a].empty()) {
        listed = true;
        continue;
      }
      // Marked whether or not another alternative lists the orbit already.
      char& met = met_[a][static_cast<std::size_t>(c.size)];
      if (met == 0) listed = true;
      met = 1;
    }
    if (listed) out += c.line;
  }
  return out;
}

bool CatalogueSelection::replay(std::string_view catalogue) {
  // Every orbit that met an alternative's other conditions before has its
  // size's first such orbit listed, so the listed lines tell the sizes met.
  std::size_t at = filter_.json ? 0 : catalogueHeader(filter_).size();
  while (at < catalogue.size()) {
    std::size_t end = catalogue.find('\n', at);
    if (end == std::string_view::npos) return false;
    const std::string_view line = catalogue.substr(at, end - at);
    at = end + 1;
    std::int32_t size = -1;
    bool antichain = true;
    std::uint32_t type = 0;
    if (filter_.json) {
      const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object() || !j.contains("size") || !j["size"].is_number_integer() || !j.contains("antichain") ||
          !j["antichain"].is_boolean() || !j.contains("type") || !j["type"].is_string()) {
        return false;
      }
      size = j["size"].get<std::int32_t>();
      antichain = j["antichain"].get<bool>();
      type = blockTypeOf(j["type"].get<std::string>(), k_);
    } else {
      std::vector<std::string_view> fields;
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
      if (fields.size() != 7 || !readCount(fields[2], size) || (fields[5] != "yes" && fields[5] != "no")) return false;
      antichain = fields[5] == "yes";
      type = blockTypeOf(fields[6], k_);
    }
    if (size < 0 || size > N_ || type == 0) return false;
    for (std::size_t a = 0; a < met_.size(); ++a) {
      if (!met_[a].empty() && filter_.alternatives[a].passesAlone(size, antichain, type, N_)) {
        met_[a][static_cast<std::size_t>(size)] = 1;
      }
    }
  }
  return true;
}

}  // namespace equ
