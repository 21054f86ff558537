// run-census.cpp - census() and visit_orbits() over equ::census: the figures of
// kspan-census --summary, under the same key names, and the orbits that pass a
// --where filter, as rows or one by one to a callback.
#include <algorithm>
#include <cstdio>

#include <map>
#include <tuple>

#include "module.hpp"

namespace equpy {

namespace {

// Thrown by a visitor whose Python callback raised; the watch keeps what it raised.
struct VisitStopped {};

equ::CensusMethod methodOf(const std::string& text) {
  if (text == "orbits") return equ::CensusMethod::Orbits;
  if (text == "extensions") return equ::CensusMethod::Extensions;
  throw py::value_error("method is \"orbits\" or \"extensions\", not \"" + text + "\"");
}

// The texts of --where: a list of conditions (and "or"), or one text.
equ::OrbitFilter filterOf(const py::object& where, int k) {
  if (where.is_none()) return {};
  if (isText(where)) return equ::OrbitFilter::parse({where.cast<std::string>()}, k);
  return equ::OrbitFilter::parse(where.cast<std::vector<std::string>>(), k);
}

// The Equ of a census, refused with the programs' message unless the census takes n and k.
std::shared_ptr<PyEqu> censusEqu(int n, int k) {
  const std::shared_ptr<PyEqu> e = sharedEqu(n);
  equ::checkCensusRange(n, e->equ.N(), k);
  return e;
}

// Runs the census without the GIL, polling the watch; raises what stopped it.
equ::CensusFigures runCensus(const equ::Equ& equ, int k, equ::CensusOptions& options, SignalWatch& watch,
                             const py::object& progress, std::int64_t& units) {
  options.stopRequested = [&watch] { return watch.stopRequested(); };
  // A progress bar learns the units from a first call at 0, as before any unit.
  options.progress = [&, started = false](std::int64_t done, std::int64_t all) mutable {
    units = all;
    if (progress.is_none()) return;
    if (!started && done != 0) watch.call(progress, std::int64_t{0}, all);
    started = true;
    if (!watch.stopped()) watch.call(progress, done, all);
  };
  try {
    py::gil_scoped_release release;
    return equ::census(equ, k, options);
  } catch (const equ::CensusStopped&) {
    watch.raise();
    throw;
  } catch (const VisitStopped&) {
    watch.raise();
    throw std::logic_error("a visitor stopped the census without an exception");
  }
}

// A share or mean as the census reports it: computed in long double,
// rounded to ten decimals.
double rounded(equ::Wide num, equ::Wide den, long double scale) {
  if (den == 0) return 0.0;
  const long double v = static_cast<long double>(num) * scale / static_cast<long double>(den);
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lf", v);
  return std::stod(text);
}

py::list histogramOf(const equ::CensusFigures& f, bool byOrbits) {
  py::list histogram;
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] == 0) continue;
    py::dict bin;
    bin["size"] = c;
    bin["sets"] = exactInt(f.sizes[c]);
    if (byOrbits) bin["orbits"] = f.sizeOrbits[c];
    histogram.append(bin);
  }
  return histogram;
}

py::list strataOf(const equ::CensusFigures& f, bool byOrbits) {
  py::list strata;
  for (const auto& [type, s] : f.strata) {
    py::dict d;
    d["type"] = equ::blockTypeText(type, f.k);
    d["t"] = exactInt(s.t);
    d["g"] = exactInt(s.g);
    d["S"] = exactInt(s.S);
    d["non_antichain"] = exactInt(s.nonAntichain);
    if (byOrbits) {
      d["orbits"] = s.orbits;
      d["generating_orbits"] = s.generatingOrbits;
    }
    strata.append(d);
  }
  return strata;
}

// The keys of kspan-census --summary where it has the figure, exact counts as
// Python ints, and the module's own (share_percent, mean_size) beside them.
py::dict figuresOf(const equ::CensusFigures& f) {
  const bool byOrbits = f.method == equ::CensusMethod::Orbits;
  py::dict d;
  d["n"] = f.n;
  d["N"] = f.N;
  d["k"] = f.k;
  d["method"] = byOrbits ? "orbits" : "extensions";
  d["exact"] = true;
  d["t"] = exactInt(f.t);
  d["g"] = exactInt(f.g);
  const double share = f.t > 0 ? static_cast<double>(f.g) / static_cast<double>(f.t) : 0.0;
  d["share"] = py::dict(py::arg("value") = share, py::arg("interval") = py::make_tuple(share, share),
                        py::arg("interval_method") = "exact");
  d["share_percent"] = rounded(f.g, f.t, 100.0L);
  d["S"] = exactInt(f.S);
  d["mean"] = py::dict(py::arg("value") = f.t > 0 ? static_cast<double>(f.S) / static_cast<double>(f.t) : 0.0,
                       py::arg("standard_error") = 0.0, py::arg("standard_deviation") = equ::sizeDeviation(f.sizes));
  d["mean_size"] = rounded(f.S, f.t, 1.0L);
  d["histogram"] = histogramOf(f, byOrbits);
  d["non_antichain_generating"] = exactInt(f.nonAntichain);
  d["orbits_closed"] = f.orbits;
  if (byOrbits) {
    d["set_orbits"] = f.setOrbits;
    d["generating_orbits"] = f.generatingOrbits;
  }
  if (f.minimalKnown) {
    d["minimal_generating"] = exactInt(f.minimal);
    if (byOrbits) d["minimal_generating_orbits"] = f.minimalOrbits;
  }
  d["strata"] = strataOf(f, byOrbits);
  return d;
}

// An orbit as the catalogue's JSON lines give it: members ascending.
py::dict rowOf(const equ::Equ& equ, int k, const equ::OrbitRecord& o) {
  std::vector<std::int32_t> members(o.members, o.members + k);
  std::sort(members.begin(), members.end());
  py::list parts;
  for (const std::int32_t x : members) parts.append(equ.at(x).text());
  py::dict row;
  row["members"] = indexList(members);
  row["partitions"] = parts;
  row["size"] = o.size;
  row["orbit_size"] = o.orbitSize;
  row["stabiliser"] = o.stabiliser;
  row["antichain"] = o.antichain;
  row["type"] = equ::blockTypeText(o.type, k);
  return row;
}

// The rows as columns of NumPy arrays (members an (m, k) array, ascending in
// each row; type the number blockTypeText reads), for a record array.
py::dict columnsOf(int k, const std::vector<equ::OrbitRecord>& rows) {
  std::vector<std::int32_t> members, sizes;
  std::vector<std::uint64_t> orbitSizes, stabilisers;
  std::vector<std::uint32_t> types;
  std::vector<std::uint8_t> antichains;
  for (const equ::OrbitRecord& o : rows) {
    const std::size_t at = members.size();
    members.insert(members.end(), o.members, o.members + k);
    std::sort(members.begin() + static_cast<std::ptrdiff_t>(at), members.end());
    sizes.push_back(o.size);
    orbitSizes.push_back(o.orbitSize);
    stabilisers.push_back(o.stabiliser);
    types.push_back(o.type);
    antichains.push_back(o.antichain ? 1 : 0);
  }
  py::dict d;
  d["members"] = arrayOf(std::move(members)).attr("reshape")(rows.size(), k);
  d["size"] = arrayOf(std::move(sizes));
  d["orbit_size"] = arrayOf(std::move(orbitSizes));
  d["stabiliser"] = arrayOf(std::move(stabilisers));
  d["antichain"] = arrayOf(std::move(antichains)).attr("astype")("bool");
  d["type"] = arrayOf(std::move(types));
  return d;
}

py::dict census(int n, int k, std::optional<int> threadsWanted, const py::object& progress, const std::string& method,
                const py::object& where, const py::object& rows, const py::object& containing) {
  const std::shared_ptr<PyEqu> e = censusEqu(n, k);
  equ::CensusOptions options;
  // Partitions as the span's members are given: indices, block notation or Partitions.
  if (!containing.is_none()) {
    if (isText(containing)) throw py::type_error("containing is a list of partitions, not one text");
    for (py::handle p : containing) options.containing.push_back(indexOf(e->equ, p));
  }
  options.threads = threadCount(threadsWanted);
  options.method = methodOf(method);
  options.filter = filterOf(where, k);
  const bool listRows = !where.is_none() || !rows.is_none();
  const std::string rowForm = rows.is_none() ? "list" : rows.cast<std::string>();
  if (rowForm != "list" && rowForm != "numpy") throw py::value_error("rows is \"list\" or \"numpy\", not \"" + rowForm + "\"");
  std::vector<equ::OrbitRecord> found;
  if (listRows) options.visit = [&found](const equ::OrbitRecord& o) { found.push_back(o); };
  SignalWatch watch;
  std::int64_t units = 0;
  const auto start = std::chrono::steady_clock::now();
  const equ::CensusFigures f = runCensus(e->equ, k, options, watch, progress, units);
  py::dict d = figuresOf(f);
  d["units"] = units;
  d["elapsed_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  d["threads"] = options.threads;
  if (!f.containing.empty()) d["containing"] = indexList(f.containing);
  if (listRows) {
    d["where"] = options.filter.text();
    if (rowForm == "numpy") {
      d["rows"] = columnsOf(k, found);
    } else {
      py::list out;
      for (const equ::OrbitRecord& o : found) out.append(rowOf(e->equ, k, o));
      d["rows"] = out;
    }
  }
  return d;
}

// Every orbit that passes where, as rows, to callback(batch) a batch at a
// time: the GIL is taken once a batch rather than once an orbit.
void visitOrbits(int n, int k, const py::object& callback, const py::object& where, std::optional<int> threadsWanted,
                 const py::object& progress) {
  const std::shared_ptr<PyEqu> e = censusEqu(n, k);
  equ::CensusOptions options;
  options.threads = threadCount(threadsWanted);
  options.filter = filterOf(where, k);
  SignalWatch watch;
  std::vector<equ::OrbitRecord> batch;
  const auto deliver = [&] {
    py::list rows;
    for (const equ::OrbitRecord& o : batch) rows.append(rowOf(e->equ, k, o));
    batch.clear();
    callback(rows);
  };
  options.visit = [&](const equ::OrbitRecord& o) {
    batch.push_back(o);
    if (batch.size() < 256) return;
    py::gil_scoped_acquire gil;
    try {
      deliver();
    } catch (py::error_already_set& err) {
      watch.keep(std::move(err));
      throw VisitStopped{};
    }
  };
  std::int64_t units = 0;
  runCensus(e->equ, k, options, watch, progress, units);
  if (!batch.empty()) deliver();
}

// The census of isomorphism types: the census's figures and, under "types",
// one dict a type (by size, then key), under "by_size" the types of each size.
py::dict isoTypes(int n, int k, std::optional<int> threadsWanted) {
  const std::shared_ptr<PyEqu> e = censusEqu(n, k);
  equ::CensusOptions options;
  options.threads = threadCount(threadsWanted);
  SignalWatch watch;
  options.stopRequested = [&watch] { return watch.stopRequested(); };
  const auto start = std::chrono::steady_clock::now();
  equ::IsoTypeCensus c;
  try {
    py::gil_scoped_release release;
    c = equ::isoTypeCensus(e->equ, k, options);
  } catch (const equ::CensusStopped&) {
    watch.raise();
    throw;
  }
  py::dict d = figuresOf(c.figures);
  d["elapsed_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  d["threads"] = options.threads;
  py::list types;
  std::map<std::int32_t, std::tuple<std::int64_t, equ::Wide, std::uint64_t>> bySize;
  for (const equ::IsoTypeEntry& t : c.types) {
    py::dict row;
    row["key"] = t.type.key();
    row["size"] = t.type.size;
    row["sets"] = exactInt(t.sets);
    row["orbits"] = t.orbits;
    row["representative"] = indexList(t.representative);
    row["partitions"] = partitionsAt(e->equ, t.representative);
    types.append(row);
    auto& [count, sets, orbits] = bySize[t.type.size];
    ++count;
    sets += t.sets;
    orbits += t.orbits;
  }
  py::list sizes;
  for (const auto& [size, r] : bySize) {
    py::dict row;
    row["size"] = size;
    row["types"] = std::get<0>(r);
    row["sets"] = exactInt(std::get<1>(r));
    row["orbits"] = std::get<2>(r);
    sizes.append(row);
  }
  d["types"] = types;
  d["by_size"] = sizes;
  return d;
}

}  // namespace

void bindCensus(py::module_& m) {
  m.def("census", &census, py::arg("n"), py::arg("k"), py::arg("threads") = py::none(),
        py::arg("progress") = py::none(), py::arg("method") = "orbits", py::arg("where") = py::none(),
        py::arg("rows") = py::none(), py::arg("containing") = py::none());
  m.def("visit_orbits", &visitOrbits, py::arg("n"), py::arg("k"), py::arg("callback"), py::arg("where") = py::none(),
        py::arg("threads") = py::none(), py::arg("progress") = py::none());
  m.def("iso_types", &isoTypes, py::arg("n"), py::arg("k"), py::arg("threads") = py::none(),
        "The isomorphism types of the sublattices of Equ(n) generated by k-sets (kspan-census --iso-types): the "
        "census's figures, \"types\" (one dict a type: key, size, sets, orbits, a representative k-set by "
        "indices and as partitions; by size, then key) and \"by_size\". Equ(n).span(representative).to_dot() "
        "draws a type's Hasse diagram.");
  m.def("block_type_text", &equ::blockTypeText, py::arg("type"), py::arg("k"),
        "A block type as text (\"2-2-3-7\"), from the number the rows' type column holds.");
}

}  // namespace equpy
