// census-catalogue.cpp - the catalogue's lines, and its orbits chosen by the library's selection. The members are listed ascending by
// index, so that a line names its set the same way whatever order the census built it in.
#include "apps/kspan-census/census-catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "equspan/equ.hpp"
#include "equspan/lattice-type.hpp"

namespace equ {

namespace {

bool readCount(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0;
}

// The key of the sublattice's isomorphism type; empty where the library
// labels no lattice (above kMaxLatticeTypeElements elements).
std::string latticeKey(const Equ& equ, const CatalogueFilter& f, const OrbitRecord& o,
                       const std::vector<std::int32_t>& members) {
  if (o.size == equ.N()) return f.wholeKey;
  if (o.size > kMaxLatticeTypeElements) return {};
  return latticeType(span(equ, members, SpanDetail::Hasse)).key();
}

}  // namespace

std::string CatalogueFilter::text() const {
  // The lines' form is part of the kind: a catalogue is continued only in its own.
  return std::string(json ? "json" : "tsv") + (latticeTypes ? "+lattice-types" : "") + ":" + where.text();
}

std::string catalogueHeader(const CatalogueFilter& f) {
  if (f.json) return {};
  return std::string("members\tpartitions\tsize\torbit_size\tstabiliser\tantichain\ttype") +
         (f.latticeTypes ? "\tlattice_type" : "") + "\n";
}

std::vector<CatalogueCandidate> catalogueCandidates(const Equ& equ, std::int32_t k, const CatalogueFilter& f,
                                                    const std::vector<OrbitRecord>& orbits) {
  std::vector<CatalogueCandidate> out;
  // Within the unit, a later orbit of a size met before can never be the
  // first of its size: its line is not worth making.
  OrbitSelection unit(f.where, equ.N());
  for (const OrbitRecord& o : orbits) {
    const std::uint32_t mask = unit.offer(o);
    if (mask == 0) continue;
    CatalogueCandidate& cand = out.emplace_back();
    cand.size = o.size;
    cand.alternatives = mask;
    std::string& line = cand.line;
    std::vector<std::int32_t> members(o.members, o.members + std::min(k, 8));
    std::sort(members.begin(), members.end());
    const std::string key = f.latticeTypes ? latticeKey(equ, f, o, members) : std::string();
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
      if (f.latticeTypes) j["lattice_type"] = key.empty() ? nlohmann::json(nullptr) : nlohmann::json(key);
      line = j.dump() + "\n";
      continue;
    }
    for (std::size_t i = 0; i < members.size(); ++i) line += (i > 0 ? "," : "") + std::to_string(members[i]);
    line += '\t';
    for (std::size_t i = 0; i < members.size(); ++i) line += (i > 0 ? " " : "") + equ[members[i]].text();
    line += '\t' + std::to_string(o.size) + '\t' + std::to_string(o.orbitSize) + '\t' + std::to_string(o.stabiliser) +
            '\t' + (o.antichain ? "yes" : "no") + '\t' + blockTypeText(o.type, k);
    if (f.latticeTypes) line += '\t' + (key.empty() ? std::string("-") : key);
    line += '\n';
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
    : filter_(filter), N_(N), k_(k), selection_(filter.where, N) {}

std::string CatalogueSelection::take(const std::vector<CatalogueCandidate>& candidates) {
  std::string out;
  for (const CatalogueCandidate& c : candidates) {
    if (selection_.offer(c.size, c.alternatives) != 0) out += c.line;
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
    OrbitRecord o;
    std::int32_t& size = o.size;
    bool& antichain = o.antichain;
    std::uint32_t& type = o.type;
    size = -1;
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
      if (fields.size() != (filter_.latticeTypes ? 8u : 7u) || !readCount(fields[2], size) ||
          (fields[5] != "yes" && fields[5] != "no")) {
        return false;
      }
      antichain = fields[5] == "yes";
      type = blockTypeOf(fields[6], k_);
    }
    if (size < 0 || size > N_ || type == 0) return false;
    o.k = k_;
    selection_.offer(o);
  }
  return true;
}

}  // namespace equ
