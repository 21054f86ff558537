// orbit-filter.cpp - the conditions on orbits of k-sets (kspan-census --where), and first-of-size
// decided over the orbits in the order the census meets them.
#include <algorithm>
#include <charconv>

#include "equspan/census.hpp"

namespace equ {

namespace {

// Accepts only one to nine characters that from_chars reads in full, so any count taken fits in an
// int32_t (999999999 < 2^31); the value >= 0 test turns away negatives such as "-3".
bool readCount(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0;
}

// Adds one condition to the alternative; the reason when it is refused.
std::string readCondition(const std::string& w, std::int32_t k, OrbitCondition& f) {
  std::int32_t c = 0;
  if (w == "generating") {
    f.generating = true;
  } else if (w == "minimal") {
    f.minimal = true;
  } else if (w == "non-antichain") {
    f.nonAntichain = true;
  } else if (w == "first-of-size") {
    f.firstOfSize = true;
  } else if (w.rfind("size>=", 0) == 0 && readCount(std::string_view(w).substr(6), c)) {
    f.sizeAtLeast = std::max(f.sizeAtLeast, c);
  } else if (w.rfind("size=", 0) == 0 && readCount(std::string_view(w).substr(5), c)) {
    // The same size twice is accepted; two different ones are refused.
    if (f.sizeIs >= 0 && f.sizeIs != c) return "--where asks for two sizes, " + std::to_string(f.sizeIs) + " and " + w.substr(5);
    f.sizeIs = c;
  } else if (w.rfind("type=", 0) == 0) {
    // A result of 0 marks a type that blockTypeOf turns away, which is why 0 in f.type means no
    // type asked.
    const std::uint32_t t = blockTypeOf(std::string_view(w).substr(5), k);
    if (t == 0) return "--where " + w + ": a type lists " + std::to_string(k) + " block counts from 1 to 10, as 2-2-3-7";
    if (f.type != 0 && f.type != t) return "--where asks for two block types";
    f.type = t;
  } else {
    return "--where " + w + ": not one of generating, minimal, non-antichain, size=C, size>=C, type=B1-B2-..., first-of-size or or";
  }
  // Refused as two sizes are: an alternative that no orbit can meet.
  if (f.sizeIs >= 0 && f.sizeAtLeast > f.sizeIs) {
    return "--where asks for size " + std::to_string(f.sizeIs) + " and size>=" + std::to_string(f.sizeAtLeast) +
           ", which no set has both";
  }
  return {};
}

}  // namespace

std::string OrbitCondition::text() const {
  std::vector<std::string> parts;
  if (generating) parts.emplace_back("generating");
  if (minimal) parts.emplace_back("minimal");
  if (nonAntichain) parts.emplace_back("non-antichain");
  if (sizeIs >= 0) parts.push_back("size=" + std::to_string(sizeIs));
  if (sizeAtLeast >= 0) parts.push_back("size>=" + std::to_string(sizeAtLeast));
  if (type != 0) {
    // Every block count is at least 1, so the type's digits tell k.
    std::int32_t k = 0;
    // Each block count takes four bits and none is 0, so counting nonzero four-bit steps gives k.
    // A type of three counts gives k = 3.
    for (std::uint32_t t = type; t != 0; t >>= 4) ++k;
    parts.push_back("type=" + blockTypeText(type, k));
  }
  if (firstOfSize) parts.emplace_back("first-of-size");
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i > 0 ? "," : "") + parts[i];
  // An alternative with no conditions accepts every orbit, and prints as "all".
  return parts.empty() ? "all" : s;
}

bool OrbitCondition::passesAlone(const OrbitRecord& o, std::int32_t N) const {
  // Every test but first-of-size is applied here. Generating means the orbit's sublattice has all
  // N elements, and a negative size or a zero type means that test was not asked for.
  // First-of-size depends on the orbits seen before, so OrbitSelection decides it.
  return (!generating || o.size == N) && (!minimal || o.minimal) && (!nonAntichain || !o.antichain) && (sizeIs < 0 || o.size == sizeIs) &&
         (sizeAtLeast < 0 || o.size >= sizeAtLeast) && (type == 0 || o.type == type);
}

OrbitFilter OrbitFilter::parse(const std::vector<std::string>& where, std::int32_t k) {
  OrbitFilter f;
  // True while the current alternative has no condition yet. It rejects a leading or doubled "or"
  // here and a trailing one after the loop.
  bool empty = true;
  for (const std::string& w : where) {
    if (w == "or") {
      if (empty) throw InputError("--where: \"or\" stands between conditions");
      f.alternatives.emplace_back();
      empty = true;
      continue;
    }
    const std::string why = readCondition(w, k, f.alternatives.back());
    if (!why.empty()) throw InputError(why);
    empty = false;
  }
  if (empty && f.alternatives.size() > 1) throw InputError("--where: \"or\" stands between conditions");
  // The alternatives an orbit meets travel as the bits of one word.
  if (f.alternatives.size() > 32) throw InputError("--where: at most 32 alternatives");
  return f;
}

std::string OrbitFilter::text() const {
  std::string s;
  for (std::size_t a = 0; a < alternatives.size(); ++a) s += (a > 0 ? "|" : "") + alternatives[a].text();
  return s;
}

OrbitSelection::OrbitSelection(const OrbitFilter& filter, std::int32_t N)
    : filter_(&filter), N_(N), met_(filter.alternatives.size()) {
  for (std::size_t a = 0; a < met_.size(); ++a) {
    if (filter.alternatives[a].firstOfSize) met_[a].assign(static_cast<std::size_t>(std::max(N, 0)) + 1, 0);
  }
}

std::uint32_t OrbitSelection::offer(const OrbitRecord& orbit) {
  // The bits of the alternatives the orbit meets without first-of-size; the second overload then
  // applies first-of-size.
  std::uint32_t alone = 0;
  for (std::size_t a = 0; a < met_.size(); ++a) {
    if (filter_->alternatives[a].passesAlone(orbit, N_)) alone |= std::uint32_t{1} << a;
  }
  return offer(orbit.size, alone);
}

std::uint32_t OrbitSelection::offer(std::int32_t size, std::uint32_t alternatives) {
  // Keeps size inside the N + 1 flags of met_.
  if (size < 0 || size > N_) throw Error("an orbit's sublattice of " + std::to_string(size) + " elements, outside 0.." + std::to_string(N_));
  std::uint32_t passed = 0;
  for (std::size_t a = 0; a < met_.size(); ++a) {
    const std::uint32_t bit = std::uint32_t{1} << a;
    if ((alternatives & bit) == 0) continue;
    if (met_[a].empty()) {
      passed |= bit;
      continue;
    }
    // Marked whether or not another alternative passes the orbit already.
    char& met = met_[a][static_cast<std::size_t>(size)];
    if (met == 0) passed |= bit;
    met = 1;
  }
  return passed;
}

}  // namespace equ
