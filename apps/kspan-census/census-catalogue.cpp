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

}  // namespace

std::string CatalogueFilter::text() const {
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
  std::string s = json ? "json:" : "tsv:";
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i > 0 ? "," : "") + parts[i];
  return parts.empty() ? s + "all" : s;
}

bool CatalogueFilter::passes(const CensusOrbit& o, std::int32_t N) const {
  return (!generating || o.size == N) && (!nonAntichain || !o.antichain) && (sizeIs < 0 || o.size == sizeIs) &&
         (sizeAtLeast < 0 || o.size >= sizeAtLeast) && (type == 0 || o.type == type);
}

std::string parseCatalogueFilter(const std::vector<std::string>& where, std::int32_t k, CatalogueFilter& f) {
  for (const std::string& w : where) {
    std::int32_t c = 0;
    if (w == "generating") {
      f.generating = true;
    } else if (w == "non-antichain") {
      f.nonAntichain = true;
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
      return "--where " + w + ": not one of generating, non-antichain, size=C, size>=C, type=B1-B2-...";
    }
  }
  return {};
}

std::string catalogueHeader(const CatalogueFilter& f) {
  return f.json ? std::string() : "members\tpartitions\tsize\torbit_size\tstabiliser\tantichain\ttype\n";
}

std::string catalogueLines(const Equ& equ, std::int32_t k, const CatalogueFilter& f,
                           const std::vector<CensusOrbit>& orbits) {
  std::string out;
  const std::int32_t N = equ.N();
  for (const CensusOrbit& o : orbits) {
    if (!f.passes(o, N)) continue;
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
      out += j.dump() + "\n";
      continue;
    }
    for (std::size_t i = 0; i < members.size(); ++i) out += (i > 0 ? "," : "") + std::to_string(members[i]);
    out += '\t';
    for (std::size_t i = 0; i < members.size(); ++i) out += (i > 0 ? " " : "") + equ[members[i]].text();
    out += '\t' + std::to_string(o.size) + '\t' + std::to_string(o.orbitSize) + '\t' + std::to_string(o.stabiliser) +
           '\t' + (o.antichain ? "yes" : "no") + '\t' + blockTypeText(o.type, k) + '\n';
  }
  return out;
}

}  // namespace equ
