// equspan-run.cpp - equspan's subcommands: span, show, index, partition,
// orbit and list. Every answer goes to standard output; diagnostics and
// errors to standard error, one line each, echoed input made printable.
#include "apps/equspan/equspan-run.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <system_error>

#include "apps/equspan/common.hpp"
#include "apps/equspan/hasse.hpp"
#include "apps/equspan/result-files.hpp"
#include "apps/equspan/span-batch.hpp"
#include "equspan/lattice-type.hpp"
#include "frontend/program-info.hpp"
#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

namespace equ {

namespace {

// The key of the sublattice's isomorphism type, empty for a lattice too
// large to label (Equ(10) itself).
std::string latticeTypeKey(const Sublattice& s) {
  // Callers print an empty key as "-" in text and as null in JSON.
  if (s.size > kMaxLatticeTypeElements) return {};
  return latticeType(s).key();
}

using cli::indexList;
using cli::jsonText;
using cli::partitionJson;
using cli::PartitionTexts;
using json = nlohmann::ordered_json;

// Checked by runEquspan before parsing, so that a mistyped first word gets its own message listing
// the subcommands. This list must stay in step with the subcommands added there.
constexpr const char* kSubcommands[] = {"span", "show", "index", "partition", "orbit", "list"};

// Every subcommand parses into this one struct, and each reads only the fields its own options
// fill. `n` stays text so that `parseElementCount` can quote it when it refuses it.
struct Options {
  std::string n;
  std::vector<std::string> args;
  std::vector<std::string> files;
  bool elements = false;
  std::string hasse;
  bool json = false;
  // 0 means not given, and runSpan then uses `usableCpuCount`.
  int threads = 0;
  std::string list;
  int blocks = 0;  // 0: every partition
  // Set after parsing from the parser's count, because `blocks` alone cannot tell an explicit 0
  // from the default.
  bool blocksGiven = false;
};

// The partitions named on the command line (indices or block notation), as
// indices, every one checked before anything is printed.
std::vector<std::int32_t> parseMembers(const Equ& equ, const std::vector<std::string>& texts) {
  std::vector<std::int32_t> indices;
  indices.reserve(texts.size());
  // `parseIndex` throws on the first bad text, so nothing is printed until every member is read.
  // Duplicates are kept as given.
  for (const std::string& t : texts) indices.push_back(equ.parseIndex(t));
  return indices;
}

// N is checked before any list file is opened, so a bad N is reported first.
Equ latticeOf(const Options& o) { return cli::latticeFor(cli::parseElementCount(o.n), o.list); }

// "  222\t12|34|567", one line for each index.
void writeItems(std::ostream& out, PartitionTexts& texts, const std::vector<std::int32_t>& indices) {
  // `texts` builds each text on first use, so an index that repeats costs one text.
  for (const std::int32_t i : indices) out << "  " << i << '\t' << texts[i] << '\n';
}

json partitionsJson(PartitionTexts& texts, const std::vector<std::int32_t>& indices) {
  json a = json::array();
  for (const std::int32_t i : indices) a.push_back(partitionJson(i, texts[i]));
  return a;
}

// With "-" alone, sets stream from `in` to `runSpanBatch`. Otherwise the members come from `args`,
// and the span is taken at the detail the flags need. The answer goes out as text lines or as one
// JSON object.
int runSpan(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
  const Equ equ = latticeOf(o);
  if (o.args.size() == 1 && o.args[0] == "-") {
    // Batch mode has no single sublattice to list or draw, so these flags are refused with it.
    if (o.elements || !o.hasse.empty()) {
      throw InputError("--elements and --hasse take the members on the command line, not \"-\"");
    }
    cli::BatchOptions b;
    b.json = o.json;
    // The parser limits `--threads` to 1..1024, so 0 can only mean not given.
    b.threads = o.threads > 0 ? o.threads : usableCpuCount();
    cli::runSpanBatch(equ, in, out, b);
    return kExitOk;
  }
  for (const std::string& a : o.args) {
    // A "-" among other members would otherwise be parsed as a partition; this message says how
    // "-" is used instead.
    if (a == "-") throw InputError("\"-\" (the sets from standard input) must be the only member given");
  }
  const std::vector<std::int32_t> given = parseMembers(equ, o.args);
  cli::HasseFormat format = cli::HasseFormat::Dot;
  // Checked before the span is computed, so a bad suffix, an existing file or a missing dot is
  // refused before any work is done.
  if (!o.hasse.empty()) format = cli::checkHasseTarget(o.hasse);
  SpanDetail detail = SpanDetail::Size;
  // JSON with `--elements` also writes atoms, coatoms and covers, hence Hasse detail. Text output
  // lists only the elements.
  if (o.elements) detail = o.json ? SpanDetail::Hasse : SpanDetail::Elements;
  if (!o.hasse.empty()) detail = SpanDetail::Hasse;
  const Sublattice s = span(equ, given, detail);
  // The type is the canonical form of the covering pairs. All of Equ(n) is
  // labelled only up to n = 7 (a tenth of a second; Equ(8) takes seconds, and
  // "generates" already names the lattice), so that a plain span stays quick.
  std::string typeKey;
  // When the first span was taken without covers, a second span at Hasse detail supplies them only
  // for the key. A plain span of a small sublattice is therefore computed twice.
  if (s.size <= kMaxLatticeTypeElements && !(s.generates && equ.n() >= 8))
    typeKey = latticeTypeKey(detail == SpanDetail::Hasse ? s : span(equ, given, SpanDetail::Hasse));
  // The diagram first: when dot cannot draw it, the run fails before it has
  // answered, rather than after an answer that looks complete.
  if (!o.hasse.empty()) {
    cli::writeHasse(o.hasse, format, hasseDot(equ, s));
    // Only this note goes to `err`, so standard output holds the answer alone.
    err << cli::kProgram << ": the Hasse diagram (" << s.size << " elements, " << s.covers.size()
        << " covering pairs) is in " << printable(o.hasse) << '\n';
  }
  // Local to this run and filled lazily by `writeItems` and `partitionsJson`; only this thread
  // reads it.
  PartitionTexts texts(equ);
  // Of a generating set: whether it is minimal, which members it can spare.
  const Minimality minimal = s.generates ? minimality(equ, s.members) : Minimality{};

  if (o.json) {
    json j;
    j["n"] = equ.n();
    j["N"] = equ.N();
    j["members"] = partitionsJson(texts, s.members);
    j["size"] = s.size;
    j["generates"] = s.generates;
    if (s.generates) {
      j["minimal"] = minimal.minimal;
      j["removable"] = partitionsJson(texts, minimal.removable);
    }
    // JSON null here matches the "-" of the text form.
    j["type"] = typeKey.empty() ? json(nullptr) : json(typeKey);
    json pairs = json::array();
    // Pairs are objects of indices only; the text form adds block notation.
    for (const auto& [a, b] : s.comparablePairs) pairs.push_back({{"smaller", a}, {"larger", b}});
    j["comparable_pairs"] = pairs;
    if (o.elements) {
      j["elements"] = partitionsJson(texts, s.elements);
      j["atoms"] = s.atoms;
      j["coatoms"] = s.coatoms;
      json covers = json::array();
      // Covers are written as two-element arrays, unlike the comparable pairs.
      for (const auto& [a, b] : s.covers) covers.push_back({a, b});
      j["covers"] = covers;
    }
    // `jsonText` keeps the whole object on one line.
    out << jsonText(j) << '\n';
  } else {
    out << "members: " << indexList(s.members) << '\n';
    writeItems(out, texts, s.members);
    out << "size: " << s.size << " of " << equ.N() << '\n';
    out << "generates Equ(" << equ.n() << "): " << (s.generates ? "yes" : "no") << '\n';
    if (s.generates) {
      if (minimal.minimal) {
        out << "minimal: yes, no member can be left out\n";
      } else {
        out << "minimal: no, can be left out: " << indexList(minimal.removable) << '\n';
        writeItems(out, texts, minimal.removable);
      }
    }
    out << "type: " << (typeKey.empty() ? "-" : typeKey) << '\n';
    out << "comparable pairs: " << s.comparablePairs.size() << '\n';
    // Each pair is shown twice: by index, then in block notation.
    for (const auto& [a, b] : s.comparablePairs) {
      out << "  " << a << " < " << b << '\t' << texts[a] << " < " << texts[b] << '\n';
    }
    if (o.elements) {
      out << "elements: " << s.elements.size() << '\n';
      writeItems(out, texts, s.elements);
    }
  }
  return kExitOk;
}

// One set of a result file as show writes it: a TSV line or a JSON object.
void appendShownSet(std::string& buffer, const std::string& file, const cli::ListedSet& set, const Equ& equ,
                    PartitionTexts& texts, bool asJson) {
  // Only non-antichain sets, the sieve's, get their comparable pairs recomputed. Other kinds write
  // "-" in TSV and have no such key in JSON.
  const bool sieve = set.kind == cli::ListedSet::Kind::NonAntichain;
  const std::vector<IndexPair> pairs = sieve ? comparablePairs(equ, set.members) : std::vector<IndexPair>{};
  if (asJson) {
    json j;
    j["file"] = file;
    j["line"] = set.line;
    j["kind"] = cli::kindName(set.kind);
    j["members"] = set.members;
    json parts = json::array();
    for (const std::int32_t m : set.members) parts.push_back(texts[m]);
    j["partitions"] = parts;
    // A size that is not above 0 is taken as not given: null in JSON, "-" in TSV.
    j["size"] = set.size > 0 ? json(set.size) : json(nullptr);
    if (sieve) {
      json p = json::array();
      for (const auto& [a, b] : pairs) p.push_back({{"smaller", a}, {"larger", b}});
      j["comparable_pairs"] = p;
    }
    buffer += jsonText(j);
    buffer += '\n';
    return;
  }
  // TSV columns are joined with tabs, so the file name goes through `printable`. The JSON branch
  // leaves escaping to the library.
  buffer += printable(file) + '\t' + std::to_string(set.line) + '\t' + cli::kindName(set.kind) + '\t' +
            indexList(set.members) + '\t';
  for (std::size_t i = 0; i < set.members.size(); ++i) {
    if (i > 0) buffer += ' ';
    buffer += texts[set.members[i]];
  }
  buffer += '\t';
  buffer += set.size > 0 ? std::to_string(set.size) : "-";
  buffer += '\t';
  // The last column holds "-" for kinds other than non-antichain. Otherwise it lists the pairs
  // joined by ", ".
  if (!sieve) buffer += '-';
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) buffer += ", ";
    buffer += texts[pairs[i].first] + " < " + texts[pairs[i].second];
  }
  buffer += '\n';
}

// For each result file: its list file as the programs name it (or --list),
// else the n its own lines state; one Equ for each. The sets are written as
// they are read; a refused line ends the run after the sets before it.
int runShow(const Options& o, std::ostream& out) {
  // Lattices are cached by list file and by n, and texts by lattice. Many result files over one
  // Part(n) then share one Equ and one text table.
  std::map<std::string, std::unique_ptr<Equ>> byList;
  std::map<int, std::unique_ptr<Equ>> byN;
  std::map<const Equ*, std::unique_ptr<PartitionTexts>> textsOf;
  std::string buffer;
  // Output is collected in `buffer`. A failed write throws OutputError at once rather than after
  // every file has been read.
  const auto flushBuffer = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!out) throw cli::OutputError("cannot write the standard output");
    buffer.clear();
  };
  for (const std::string& file : o.files) {
    std::string list = o.list;
    // `--list` applies to every file. Otherwise a named list file is used only if it opens; if
    // not, the n stated in the file decides.
    if (list.empty()) {
      const std::string named = cli::listFileOf(file);
      if (!named.empty() && canOpenForReading(named)) list = named;
    }
    const Equ* equ = nullptr;
    if (!list.empty()) {
      auto& slot = byList[list];
      if (!slot) slot = std::make_unique<Equ>(Equ::load(list));
      equ = slot.get();
    } else {
      const int n = cli::statedElementCount(file);
      // A count of 0 is taken as no n stated.
      if (n == 0) {
        throw InputError("the result file \"" + printable(file) +
                         "\" does not say which Equ(n) it is about and has no list file beside it; "
                         "give one with --list");
      }
      auto& slot = byN[n];
      if (!slot) slot = std::make_unique<Equ>(n);
      equ = slot.get();
    }
    // Keyed by the Equ's address, which stays fixed because the maps own each Equ through a
    // `unique_ptr`.
    auto& texts = textsOf[equ];
    if (!texts) texts = std::make_unique<PartitionTexts>(*equ);
    try {
      cli::readResultFile(file, *equ, [&](const cli::ListedSet& set) {
        appendShownSet(buffer, file, set, *equ, *texts, o.json);
        // The buffer is flushed every 64 KiB (1 << 16 bytes), so memory stays bounded on long
        // files.
        if (buffer.size() >= (std::size_t{1} << 16)) flushBuffer();
      });
    } catch (const InputError&) {
      flushBuffer();
      throw;
    }
    flushBuffer();
  }
  return kExitOk;
}

// Indices alone: digits that name no index are not read as block notation
// here, so that a mistyped index is refused rather than taken for a partition.
// Blanks around an index are ignored, as everywhere a partition is read.
std::vector<std::int32_t> parseIndices(const Equ& equ, const std::vector<std::string>& texts) {
  std::vector<std::int32_t> indices;
  for (const std::string& t : texts) {
    const std::size_t first = t.find_first_not_of(" \t");
    std::string_view digits;
    // Trims blanks and tabs at both ends, e.g. "  42 " gives first 2 and last 3, so 2 characters:
    // "42". Text that is all blanks leaves `digits` empty and is refused.
    if (first != std::string::npos) digits = std::string_view(t).substr(first, t.find_last_not_of(" \t") + 1 - first);
    std::int32_t i = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
    // A partition such as "12|3" stops `from_chars` at '|' and fails the end check, so block
    // notation is refused here.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || i < 1 || i > equ.N()) {
      throw InputError(cli::quotedGiven(t) + " is not an index of Part(" + std::to_string(equ.n()) + "), 1 to " +
                       std::to_string(equ.N()));
    }
    indices.push_back(i);
  }
  return indices;
}

// index and partition: the same two columns, index and block notation.
int runConvert(const Options& o, bool indicesOnly, std::ostream& out) {
  const Equ equ = latticeOf(o);
  // `indicesOnly` is the partition subcommand. index goes through `parseMembers`, which reads
  // indices as well as block notation.
  const std::vector<std::int32_t> indices = indicesOnly ? parseIndices(equ, o.args) : parseMembers(equ, o.args);
  PartitionTexts texts(equ);
  for (const std::int32_t i : indices) {
    if (o.json) {
      out << jsonText(partitionJson(i, texts[i])) << '\n';
    } else {
      out << i << '\t' << texts[i] << '\n';
    }
  }
  return kExitOk;
}

int runOrbit(const Options& o, std::ostream& out) {
  const Equ equ = latticeOf(o);
  const std::vector<std::int32_t> indices = parseMembers(equ, o.args);
  const Renamings renamings(equ);
  // The orbit is taken from the indices as given. The members printed below are sorted and without
  // duplicates, so "5 3 5" lists 3 5.
  const Orbit orbit = renamings.orbit(indices);
  std::vector<std::int32_t> members = indices;
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  PartitionTexts texts(equ);
  if (o.json) {
    json j;
    j["n"] = equ.n();
    j["members"] = partitionsJson(texts, members);
    j["representative"] = partitionsJson(texts, orbit.representative);
    j["orbit_size"] = orbit.size;
    j["stabiliser_order"] = orbit.stabiliser;
    out << jsonText(j) << '\n';
  } else {
    out << "members: " << indexList(members) << '\n';
    writeItems(out, texts, members);
    out << "representative: " << indexList(orbit.representative) << '\n';
    writeItems(out, texts, orbit.representative);
    out << "orbit size: " << orbit.size << '\n';
    out << "stabiliser order: " << orbit.stabiliser << '\n';
  }
  return kExitOk;
}

int runList(const Options& o, std::ostream& out) {
  const Equ equ = latticeOf(o);
  // Checked only when given: the default 0 means every partition, but an explicit 0 or a count
  // above n is refused.
  if (o.blocksGiven && (o.blocks < 1 || o.blocks > equ.n())) {
    throw InputError("--blocks must be from 1 to " + std::to_string(equ.n()) + ", not " + std::to_string(o.blocks));
  }
  std::string buffer;
  for (const std::int32_t i : equ.partitions(o.blocks)) {
    // Built directly rather than through PartitionTexts, since each index appears once here.
    const std::string text = equ[i].text();
    if (o.json) {
      buffer += jsonText(partitionJson(i, text));
    } else {
      buffer += std::to_string(i) + '\t' + text;
    }
    buffer += '\n';
    // Written in 64 KiB batches. Write failures show in runEquspan's check after its final
    // `out.flush()`.
    if (buffer.size() >= (std::size_t{1} << 16)) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
  return kExitOk;
}

// Shown under the main help; it explains the notation and the exit statuses.
const char* const kFooter =
    "Partitions are written in block notation, blocks separated by '|' (12|34|567; for n = 10 the elements of a "
    "block separated by commas, 1,10|2,3), or as their index in the list of Part(n) that partgen writes. N is n, the "
    "size of the base set, 1 to 10; no list file is needed (--list=FILE reads one and checks it).\n"
    "Exit status: 0 done, 1 bad input or use (the message quotes it), 217 the system refused memory, threads or a "
    "file.";

}  // namespace

// The parser is built with every subcommand writing into one Options. After parsing, the one
// chosen subcommand runs. Exceptions become one stderr line and a status: kExitFatal for errors of
// input or use, kExitPlatformError for output, memory and system failures.
int runEquspan(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err) {
  // A closed output pipe is a failed write, reported, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  Options o;
  CLI::App app{"Answers questions about sets of partitions of {1..n}, n <= 10: the sublattice of Equ(n) they "
               "generate, their orbit under the renamings of {1..n}, the sets listed in the programs' result files, "
               "and partitions by index or in block notation.",
               cli::kProgram};
  app.set_version_flag("--version", versionLine(cli::kProgram));
  // A positive count in CLI11 sets both minimum and maximum, so exactly one subcommand runs below.
  app.require_subcommand(1);
  app.footer(kFooter);
  const auto addN = [&](CLI::App* c) {
    // An empty type name keeps the help line short; the range check is in `parseElementCount`.
    c->add_option("N", o.n, "the size n of the base set {1..n}, 1 to 10")->required()->type_name("");
  };
  const auto addList = [&](CLI::App* c) {
    c->add_option("--list", o.list, "read Equ(n) from this list file (partgen's) instead of building it")
        ->type_name("FILE");
  };
  const auto addJson = [&](CLI::App* c, const char* what) { c->add_flag("--json", o.json, what); };

  CLI::App* spanCmd = app.add_subcommand(
      "span", "the sublattice of Equ(N) that the partitions generate; with - for the members, one set a line from "
              "standard input");
  addN(spanCmd);
  spanCmd->add_option("P", o.args, "the members (indices or block notation), or - alone")->required()->type_name("");
  spanCmd->add_flag("--elements", o.elements, "also list the sublattice's elements");
  spanCmd->add_option("--hasse", o.hasse,
                      "write the Hasse diagram to FILE: DOT for .dot or .gv, drawn by Graphviz's dot for .svg or "
                      ".png; FILE must not exist")
      ->type_name("FILE");
  addJson(spanCmd, "one JSON object (with -: one JSON object a line)");
  spanCmd->add_option("--threads", o.threads, "with -: threads, 1 to 1024 (default: the CPUs this process may use)")
      ->check(CLI::Range(1, 1024))
      ->type_name("K");
  addList(spanCmd);
  spanCmd->footer(
      "Without -: the members, the sublattice's size, whether it is Equ(N) (and then whether the set is minimal, "
      "or which members can be left out with the rest still generating), and the comparable pairs among the "
      "members.\nWith -: for each input line (members separated by blanks; blank lines skipped) one line "
      "\"indices<TAB>partitions<TAB>size<TAB>yes|no\", in input order, the same for any --threads.");

  CLI::App* showCmd = app.add_subcommand(
      "show", "the sets listed in result files of kspan, quadspan-rand, quadspan-scan and quadspan-sieve");
  showCmd->add_option("FILE", o.files, "result files")->required()->type_name("");
  addJson(showCmd, "one JSON object a set");
  addList(showCmd);
  showCmd->footer(
      "One line a set: \"file<TAB>line<TAB>kind<TAB>indices<TAB>partitions<TAB>size<TAB>comparable pairs\", kind "
      "generating, size or non-antichain (the sieve's), - where the file gives nothing. The list file is found as "
      "the programs name it (p7_r0.txt and p7_comp.txt: p7.txt); without one, the n the file states is used. Each set "
      "is closed again: a line whose size or kind is false of its set is refused (status 1).");

  CLI::App* indexCmd = app.add_subcommand("index", "the list index of each partition given in block notation");
  addN(indexCmd);
  indexCmd->add_option("P", o.args, "partitions in block notation")->required()->type_name("");
  addJson(indexCmd, "one JSON object a partition");
  addList(indexCmd);

  CLI::App* partitionCmd = app.add_subcommand("partition", "the partition with each list index given");
  addN(partitionCmd);
  partitionCmd->add_option("I", o.args, "list indices, 1 to Bell(N)")->required()->type_name("");
  addJson(partitionCmd, "one JSON object a partition");
  addList(partitionCmd);

  CLI::App* orbitCmd = app.add_subcommand(
      "orbit", "the set's orbit under the renamings of {1..N}: its least image, the orbit's size and the stabiliser's "
               "order");
  addN(orbitCmd);
  orbitCmd->add_option("P", o.args, "the members (indices or block notation)")->required()->type_name("");
  addJson(orbitCmd, "one JSON object");
  addList(orbitCmd);

  CLI::App* listCmd = app.add_subcommand("list", "the partitions of {1..N} with their indices");
  addN(listCmd);
  // Its range depends on N: checked by the subcommand, with a message of its own.
  listCmd->add_option("--blocks", o.blocks, "only those with B blocks, 1 to N")->type_name("B");
  addJson(listCmd, "one JSON object a partition");
  addList(listCmd);

  // Every user-facing failure goes through this: the message is made printable, `err` is flushed,
  // and the status is kExitFatal.
  const auto fail = [&](const std::string& message) {
    err << cli::kProgram << ": " << printable(message) << '\n';
    err.flush();
    return kExitFatal;
  };
  // Only a first argument that is not an option is checked, so `--help` and `--version` still
  // reach the parser.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string_view first = argv[1];
    bool known = false;
    for (const char* s : kSubcommands) known = known || first == s;
    if (!known) {
      return fail("unknown subcommand " + cli::quotedGiven(first) +
                  "; the subcommands are span, show, index, partition, orbit and list (equspan --help)");
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 gives `--help` and `--version` exit code 0; `app.exit` writes their text to `out`.
    if (e.get_exit_code() == 0) {
      app.exit(e, out, err);
      // --help and --version are answers too: one that cannot be written is no success.
      out.flush();
      if (!out) {
        err << cli::kProgram << ": cannot write the standard output\n";
        return kExitPlatformError;
      }
      return kExitOk;
    }
    // The hint names the subcommand when one was parsed, e.g. "(equspan span --help)".
    const std::string where = app.get_subcommands().empty() ? "" : " " + app.get_subcommands().front()->get_name();
    // The parser quotes what it refused, whatever its length: only the start is shown.
    std::string message = e.what();
    // Messages over 200 characters are cut so that a huge argument cannot flood standard error.
    if (message.size() > 200) message = message.substr(0, 200) + "...";
    return fail(message + " (equspan" + where + " --help)");
  }

  try {
    int status = kExitOk;
    if (*spanCmd) status = runSpan(o, in, out, err);
    if (*showCmd) status = runShow(o, out);
    // `parsed()` tells the partition subcommand, which takes indices only, from index.
    if (*indexCmd || *partitionCmd) status = runConvert(o, partitionCmd->parsed(), out);
    if (*orbitCmd) status = runOrbit(o, out);
    if (*listCmd) {
      // The parser's count tells whether `--blocks` was given at all, for runList's range check.
      o.blocksGiven = listCmd->count("--blocks") > 0;
      status = runList(o, out);
    }
    // Buffered writes may fail only when flushed, so the check comes after the flush. An answer
    // that was not fully written never returns success.
    out.flush();
    if (!out) throw cli::OutputError("cannot write the standard output");
    return status;
  } catch (const Error& e) {
    return fail(e.what());
  } catch (const cli::OutputError& e) {
    err << cli::kProgram << ": " << e.what() << '\n';
    return kExitPlatformError;
  } catch (const std::bad_alloc&) {
    err << cli::kProgram << ": not enough memory\n";
    return kExitPlatformError;
  } catch (const std::system_error& e) {
    err << cli::kProgram << ": " << printable(e.what()) << '\n';
    return kExitPlatformError;
  }
}

int runEquspanMain(int argc, const char* const* argv) {
  // Unsynchronised iostreams are faster for large outputs such as list. This must happen before
  // any I/O on the standard streams.
  std::ios::sync_with_stdio(false);
  return runEquspan(argc, argv, std::cin, std::cout, std::cerr);
}

}  // namespace equ
