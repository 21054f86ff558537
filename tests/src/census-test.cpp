// census-test.cpp - the census's figures against a pass over every k-set with the reference
// closures, the scan's and the sieve's figures, and the journal's records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "partcore/table-equ.hpp"
#include "equspan/equspan.hpp"
#include "partcore/census-journal.hpp"
#include "src/census.hpp"
#include "src/engine.hpp"
#include "partcore/meet-join.hpp"
#include "partcore/lookup.hpp"
#include "support/closure-oracle.hpp"
#include "tests/src/census-support.hpp"
#include "support/part-tables.hpp"
#include "platform/platform.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ {
namespace {

using namespace test;

CensusFigures censusOf(std::int32_t k) {
  const ClosureEngine engine(tableEqu());
  const Census census(engine, k);
  return censusFigures(table().ne, table().N, k, runAllUnits(census, table().N));
}

// Every k-set of the loaded table, closed by the reference closure; comparability by the reference meet.
CensusFigures bruteForce(std::int32_t k) {
  const std::int32_t N = table().N;
  std::vector<std::vector<bool>> finer(static_cast<std::size_t>(N) + 1, std::vector<bool>(static_cast<std::size_t>(N) + 1));
  PartitionCode r;
  for (std::int32_t a = 1; a <= N; ++a) {
    for (std::int32_t b = 1; b <= N; ++b) {
      matrixMeet(table().code(a), table().code(b), r.data());
      finer[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = placeInSet(r.data()) == a;
    }
  }
  CensusFigures f;
  f.n = table().ne;
  f.N = N;
  f.k = k;
  f.sizes.assign(static_cast<std::size_t>(N) + 1, 0);
  std::vector<std::int32_t> set(static_cast<std::size_t>(k));
  if (k > N) return f;
  std::iota(set.begin(), set.end(), 1);
  for (;;) {
    const std::int32_t size = closedCount(set, Closure::FlagScan);
    ++f.t;
    ++f.sizes[static_cast<std::size_t>(size)];
    f.S += static_cast<Wide>(size);
    if (size == N) {
      ++f.g;
      bool comparable = false;
      for (const std::int32_t a : set) {
        for (const std::int32_t b : set) comparable |= a != b && finer[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
      }
      if (comparable) ++f.nonAntichain;
    }
    if (!nextSet(set, N)) break;
  }
  return f;
}

void expectSameFigures(const CensusFigures& census, const CensusFigures& expected) {
  EXPECT_EQ(census.failedCheck, "");
  EXPECT_EQ(wideText(census.t), wideText(expected.t));
  EXPECT_EQ(wideText(census.g), wideText(expected.g));
  EXPECT_EQ(wideText(census.S), wideText(expected.S));
  EXPECT_EQ(wideText(census.nonAntichain), wideText(expected.nonAntichain));
  ASSERT_EQ(census.sizes.size(), expected.sizes.size());
  for (std::size_t c = 0; c < census.sizes.size(); ++c) {
    EXPECT_EQ(wideText(census.sizes[c]), wideText(expected.sizes[c])) << "size " << c;
  }
}

TEST(Census, EqualsEveryKSetClosedByTheReference) {
  struct Case { int n; std::int32_t k; };
  // Part(4) for every k (its 15 partitions hold at most C(15, 7) sets of a
  // size); Part(5) for the sizes a quick pass over every set affords (the
  // slow tests take k = 4 and 5).
  std::vector<Case> cases;
  for (std::int32_t k = 2; k <= 8; ++k) cases.push_back({4, k});
  for (std::int32_t k = 2; k <= 3; ++k) cases.push_back({5, k});
  cases.push_back({3, 4});
  cases.push_back({3, 6});  // more than N = 5: no set at all
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " k=" + std::to_string(c.k));
    loadPart(c.n);
    expectSameFigures(censusOf(c.k), bruteForce(c.k));
  }
}

// The whole scan's t, g and average and the sieve's non-antichain count.
TEST(Census, FourSetsEqualTheScanAndTheSieve) {
  struct Case { int n; const char* t; const char* g; const char* S; const char* nonAntichain; };
  const Case cases[] = {
      {3, "5", "2", "22", "2"},
      {4, "1365", "50", "10051", "0"},
      {5, "270725", "5305", "3388445", "0"},
      {6, "68685050", "1107900", "1662414950", "1800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    loadPart(c.n);
    const CensusFigures f = censusOf(4);
    EXPECT_EQ(f.failedCheck, "");
    EXPECT_EQ(wideText(f.t), c.t);
    EXPECT_EQ(wideText(f.g), c.g);
    EXPECT_EQ(wideText(f.S), c.S);
    EXPECT_EQ(wideText(f.nonAntichain), c.nonAntichain);
  }
}

TEST(Census, UnitsAreTheSameForTheSameTableAndK) {
  loadPart(5);
  const ClosureEngine engine(tableEqu());
  const Census a(engine, 3), b(engine, 3);
  ASSERT_EQ(a.unitCount(), b.unitCount());
  auto wa = a.makeWorkspace(), wb = b.makeWorkspace();
  CensusCounts ca, cb;
  // Backwards through b: a unit owes nothing to the units run before it.
  for (std::int64_t u = 0; u < a.unitCount(); ++u) {
    a.runUnit(u, ca, *wa);
    b.runUnit(a.unitCount() - 1 - u, cb, *wb);
    b.runUnit(u, cb, *wb);
    EXPECT_TRUE(ca == cb) << "unit " << u;
  }
}

TEST(Census, UnitShapeKeepsTheSetsTheUnitCloses) {
  loadPart(5);
  const ClosureEngine engine(tableEqu());
  for (const std::int32_t k : {3, 4, 5}) {
    SCOPED_TRACE(k);
    const Census census(engine, k);
    auto ws = census.makeWorkspace();
    CensusCounts counts;
    std::int64_t extensions = 0, most = 0;
    for (std::int64_t u = 0; u < census.unitCount(); ++u) {
      const Census::UnitShape shape = census.unitShape(u, *ws);
      census.runUnit(u, counts, *ws);
      EXPECT_EQ(shape.orbits, static_cast<std::int64_t>(counts.orbits)) << "unit " << u;
      extensions += shape.extensions;
      most += shape.orbits * (table().N - (k - 1));
    }
    // Sets with renamings of their own close fewer extensions than partitions outside them.
    EXPECT_GT(extensions, 0);
    EXPECT_LT(extensions, most);
  }
}

TEST(Census, FiguresRefuseCountsThatFailTheChecks) {
  CensusCounts c;
  c.clear(5);
  c.sizes[5] = 3;  // not divisible by k = 4
  EXPECT_NE(censusFigures(3, 5, 4, c).failedCheck, "");
  c.sizes[5] = 4;  // one set, not C(5, 4) = 5
  EXPECT_NE(censusFigures(3, 5, 4, c).failedCheck, "");
}

TEST(Census, WideNumbersAndBinomials) {
  EXPECT_EQ(wideText(binomial(877, 4)), "24480029875");
  EXPECT_EQ(wideText(binomial(21147, 8)), "990591271227267332144877442395");
  EXPECT_EQ(wideText(static_cast<Wide>(-1)), "340282366920938463463374607431768211455");
  EXPECT_EQ(wideText(binomial(3, 4)), "0");
}

JournalHeader headerOf(std::string list, std::uint64_t hash, std::int32_t n, std::int32_t N, std::int32_t k,
                       std::int64_t units, CensusMethod method = CensusMethod::Orbits) {
  JournalHeader h;
  h.listName = std::move(list);
  h.listHash = hash;
  h.n = n;
  h.N = N;
  h.k = k;
  h.units = units;
  h.method = method;
  return h;
}

CensusCounts sampleCounts() {
  CensusCounts c;
  c.clear(52);
  c.sizes[4] = 12;
  c.sizes[52] = static_cast<Wide>(1) << 100;
  c.nonAntichain = 7;
  c.sets = 120;
  c.orbits = 3;
  c.sizeOrbits[4] = 2;
  c.sizeOrbits[52] = 5;
  c.strata[0x1a] = Stratum{9, 2, 300, 1, 4, 1};
  c.strata[0x22] = Stratum{3, 0, 12, 0, 1, 0};
  c.minimal = static_cast<Wide>(1) << 90;
  c.minimalOrbits = 4;
  return c;
}

TEST(CensusJournal, RecordsReadBackWhole) {
  const CensusCounts c = sampleCounts();
  const std::string r = journalRecord(41, c);
  std::int64_t unit = 0;
  CensusCounts back;
  ASSERT_TRUE(parseJournalRecord(r.substr(0, r.size() - 1), 52, unit, back));
  EXPECT_EQ(unit, 41);
  EXPECT_TRUE(back == c);
  // Any cut or changed byte is caught.
  for (std::size_t cut = 0; cut + 1 < r.size(); ++cut) {
    EXPECT_FALSE(parseJournalRecord(r.substr(0, cut), 52, unit, back)) << cut;
  }
  std::string changed = r.substr(0, r.size() - 1);
  changed[4] = changed[4] == '1' ? '2' : '1';
  EXPECT_FALSE(parseJournalRecord(changed, 52, unit, back));

  // With a catalogue's mark, which a reader expecting one requires.
  const CatalogueMark mark{123456, 0x0123456789abcdefULL};
  const std::string marked = journalRecord(41, c, kJournalFormat, &mark);
  CatalogueMark markBack;
  ASSERT_TRUE(parseJournalRecord(marked.substr(0, marked.size() - 1), 52, unit, back, kJournalFormat, &markBack));
  EXPECT_TRUE(markBack == mark && back == c);
  EXPECT_FALSE(parseJournalRecord(r.substr(0, r.size() - 1), 52, unit, back, kJournalFormat, &markBack));
  EXPECT_FALSE(parseJournalRecord(marked.substr(0, marked.size() - 1), 52, unit, back));

  // A record written before the minimal generating sets were kept reads
  // with them unknown, and is written back without them.
  CensusCounts before = c;
  before.minimalKnown = false;
  const std::string plain = journalRecord(41, before, kJournalFormat, &mark);
  EXPECT_EQ(plain.find(" m="), std::string::npos);
  ASSERT_NE(marked.find(" m=1237940039285380274899124224/4 c="), std::string::npos) << marked;
  ASSERT_TRUE(parseJournalRecord(plain.substr(0, plain.size() - 1), 52, unit, back, kJournalFormat, &markBack));
  EXPECT_FALSE(back.minimalKnown);
  EXPECT_EQ(journalRecord(41, back, kJournalFormat, &mark), plain);
  CensusCounts sum = c;
  sum.add(back);
  EXPECT_FALSE(censusFigures(5, 52, 4, sum, CensusMethod::Orbits).minimalKnown);

  // The first format has neither orbit counts nor strata, and reads back as
  // such; a record of one format is no record of the other.
  const std::string old = journalRecord(41, c, kJournalFormatExtensions);
  EXPECT_EQ(old.find(" q="), std::string::npos);
  ASSERT_TRUE(parseJournalRecord(old.substr(0, old.size() - 1), 52, unit, back, kJournalFormatExtensions));
  EXPECT_TRUE(back.sizes == c.sizes && back.strata.empty() && back.sizeOrbits[52] == 0 && back.sets == c.sets);
  EXPECT_FALSE(parseJournalRecord(old.substr(0, old.size() - 1), 52, unit, back));
  EXPECT_FALSE(parseJournalRecord(r.substr(0, r.size() - 1), 52, unit, back, kJournalFormatExtensions));
}

// A journal of the first format, as the Part(8) census wrote it and keeps it
// under results/: still read, unit for unit, to the committed figures.
TEST(CensusJournal, ReadsTheCommittedFirstFormatJournal) {
  const std::string name = std::string(EQUSPAN_TEST_DATA) + "/../../results/census-p8/p8_k4.json.journal";
  std::string bytes;
  ASSERT_EQ(readWholeFile(name, std::size_t{1} << 30, bytes), FileRefusal::None) << name;
  int format = 0;
  CensusMethod method = CensusMethod::Orbits;
  ASSERT_TRUE(journalFormatOf(bytes, format, method));
  EXPECT_EQ(format, kJournalFormatExtensions);
  EXPECT_EQ(method, CensusMethod::Extensions);
  JournalHeader h = headerOf("p8.txt", fnv64(partitionListText(8)), 8, 4140, 4, 6831);
  h.format = kJournalFormatExtensions;
  h.method = CensusMethod::Extensions;
  const JournalContents j = readJournal(bytes, h);
  ASSERT_EQ(j.error, "");
  EXPECT_EQ(j.doneCount, 6831);
  const CensusFigures f = censusFigures(8, 4140, 4, j.total, CensusMethod::Extensions);
  EXPECT_EQ(f.failedCheck, "");
  EXPECT_EQ(wideText(f.g), "200944391760");
  EXPECT_EQ(wideText(f.S), "2446145218048161");
  EXPECT_EQ(wideText(f.nonAntichain), "48787200");
  // Read as the second format, it is refused by name.
  EXPECT_NE(readJournal(bytes, headerOf("p8.txt", h.listHash, 8, 4140, 4, 6831)).error.find("first format"),
            std::string::npos);
}

// With a catalogue every record vouches for the catalogue's length: a record
// beyond what the file holds ends the reading there, one whose catalogue
// shrinks is refused.
TEST(CensusJournal, RecordsMarkTheCatalogue) {
  JournalHeader h = headerOf("p5.txt", 0x1234, 5, 52, 4, 10);
  h.catalogue = "tsv:generating";
  const CatalogueMark start{10, 1}, m1{50, 2}, m2{90, 3}, shrunk{40, 4};
  const std::string head = journalHeaderLine(h);
  const std::string r1 = journalRecord(1, sampleCounts(), kJournalFormat, &m1);
  const std::string r2 = journalRecord(2, sampleCounts(), kJournalFormat, &m2);
  JournalContents j = readJournal(head + r1 + r2, h, start, 90);
  EXPECT_EQ(j.error, "");
  EXPECT_EQ(j.doneCount, 2);
  EXPECT_TRUE(j.catalogue == m2);
  j = readJournal(head + r1 + r2, h, start, 89);
  EXPECT_EQ(j.doneCount, 1);
  EXPECT_EQ(j.beyondCatalogue, 1);
  EXPECT_EQ(j.keptBytes, head.size() + r1.size());
  EXPECT_TRUE(j.catalogue == m1);
  j = readJournal(head, h, start, 10);
  EXPECT_TRUE(j.catalogue == start);
  EXPECT_NE(readJournal(head + r2 + journalRecord(1, sampleCounts(), kJournalFormat, &shrunk), h, start, 90).error,
            "");
  // A record without a mark, and a journal of another catalogue or none.
  EXPECT_NE(readJournal(head + journalRecord(1, sampleCounts()) + r2, h, start, 90).error, "");
  JournalHeader other = h;
  other.catalogue = "json:generating";
  EXPECT_NE(readJournal(head + r1, other, start, 90).error.find("with the catalogue tsv:generating"), std::string::npos);
  other.catalogue.clear();
  EXPECT_NE(readJournal(head + r1, other).error, "");
  std::string catalogue;
  int format = 0;
  CensusMethod method{};
  ASSERT_TRUE(journalFormatOf(head, format, method, &catalogue));
  EXPECT_EQ(catalogue, "tsv:generating");
}

TEST(CensusJournal, ReadsFinishedUnitsAndRefusesOthersJournals) {
  JournalHeader h = headerOf("p5.txt", 0x1234, 5, 52, 4, 10);
  const std::string head = journalHeaderLine(h);
  const std::string r1 = journalRecord(1, sampleCounts()), r7 = journalRecord(7, sampleCounts());

  JournalContents j = readJournal(head + r1 + r7, h);
  EXPECT_EQ(j.error, "");
  EXPECT_EQ(j.doneCount, 2);
  EXPECT_TRUE(j.done[1] && j.done[7] && !j.done[0]);
  EXPECT_FALSE(j.droppedLast);
  EXPECT_EQ(j.keptBytes, head.size() + r1.size() + r7.size());
  CensusCounts twice = sampleCounts();
  twice.add(sampleCounts());
  EXPECT_TRUE(j.total == twice);

  // A kill in the middle of the last record: it is dropped, the rest kept.
  j = readJournal(head + r1 + r7.substr(0, 20), h);
  EXPECT_EQ(j.error, "");
  EXPECT_TRUE(j.droppedLast);
  EXPECT_EQ(j.doneCount, 1);
  EXPECT_EQ(j.keptBytes, head.size() + r1.size());

  // A list name with a line end still makes a one-line header.
  const JournalHeader odd = headerOf("odd\nname.txt", 0x1234, 5, 52, 4, 10);
  EXPECT_EQ(readJournal(journalHeaderLine(odd) + r1, odd).doneCount, 1);

  struct Refused { const char* why; std::string bytes; JournalHeader expected; };
  const Refused refused[] = {
      {"other k", head + r1, headerOf("p5.txt", 0x1234, 5, 52, 3, 10)},
      {"other list file", head + r1, headerOf("p5.txt", 0x9999, 5, 52, 4, 10)},
      {"other n", head + r1, headerOf("p6.txt", 0x1234, 6, 203, 4, 10)},
      {"damaged record before the last", head + r1.substr(0, 20) + "\n" + r7, h},
      {"unit twice", head + r1 + r1, h},
      {"unit beyond the list", head + journalRecord(10, sampleCounts()), h},
      {"other method", head + r1, headerOf("p5.txt", 0x1234, 5, 52, 4, 10, CensusMethod::Extensions)},
      {"not a journal", "kspan-census summary\n", h},
      {"empty", "", h},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.why);
    EXPECT_NE(readJournal(c.bytes, c.expected).error, "");
  }
}

// The partitions a journal's sets contain are a field of its header, read
// back from it alone: a list name that looks like the field is no field, and
// a header without it counts every k-set.
TEST(CensusJournal, HeadersNameThePartitionsToContain) {
  JournalHeader with = headerOf("p5.txt", 0x1234, 5, 52, 4, 10);
  with.containing = {3, 18};
  const JournalHeader without = headerOf("p5 containing=7.txt", 0x1234, 5, 52, 4, 10);
  const std::string r1 = journalRecord(1, sampleCounts());
  const std::string head = journalHeaderLine(with), plain = journalHeaderLine(without);
  EXPECT_NE(head.find(" catalogue=- containing=3,18 list=p5.txt #"), std::string::npos) << head;
  std::vector<std::int32_t> read;
  EXPECT_TRUE(journalContainingOf(head + r1, read));
  EXPECT_EQ(read, with.containing);
  EXPECT_TRUE(journalContainingOf(plain + r1, read));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(readJournal(head + r1, with).doneCount, 1);
  EXPECT_EQ(readJournal(plain + r1, without).doneCount, 1);
  EXPECT_NE(readJournal(head + r1, headerOf("p5.txt", 0x1234, 5, 52, 4, 10)).error.find(
                "started with --containing=3 --containing=18, this run has no --containing"),
            std::string::npos);
  EXPECT_NE(readJournal(plain + r1, with).error.find("started with no --containing"), std::string::npos);
  // Written by hand without a checksum (as headers before it were): indices
  // out of order are no list of them.
  const std::string unordered = head.substr(0, head.rfind(" #")) + "\n";
  std::string swapped = unordered;
  swapped.replace(swapped.find("3,18"), 4, "18,3");
  EXPECT_EQ(readJournal(unordered + r1, with).doneCount, 1);
  EXPECT_FALSE(journalContainingOf(swapped, read));
  EXPECT_NE(readJournal(swapped + r1, with).error.find("not a census journal header"), std::string::npos);
}

}  // namespace
}  // namespace equ

namespace equ {
namespace {

CensusFigures censusBy(const Equ& e, std::int32_t k, CensusMethod method) {
  const ClosureEngine engine(e);
  const Census census(engine, k, method);
  auto ws = census.makeWorkspace();
  CensusCounts total, unit;
  total.clear(e.N());
  for (std::int64_t u = 0; u < census.unitCount(); ++u) {
    census.runUnit(u, unit, *ws);
    total.add(unit);
  }
  return censusFigures(e.n(), e.N(), k, total, method);
}

// Every k-set through the library: its size, its block type, and its orbit
// by its least image, which is the same for every set of the orbit.
struct BruteOrbits {
  std::vector<std::uint64_t> sizeOrbits;
  std::map<std::uint32_t, Stratum> strata;
};
BruteOrbits bruteOrbits(const Equ& e, std::int32_t k) {
  const Renamings r(e);
  BruteOrbits b;
  b.sizeOrbits.assign(static_cast<std::size_t>(e.N()) + 1, 0);
  std::set<std::vector<std::int32_t>> seen;
  std::vector<std::int32_t> set(static_cast<std::size_t>(k));
  std::iota(set.begin(), set.end(), 1);
  for (;;) {
    const std::int32_t size = spanSize(e, set);
    std::vector<std::uint32_t> blocks;
    for (const std::int32_t x : set) blocks.push_back(static_cast<std::uint32_t>(e.blockCount(x)));
    std::sort(blocks.begin(), blocks.end());
    std::uint32_t type = 0;
    for (const std::uint32_t c : blocks) type = type << 4 | c;
    Stratum& s = b.strata[type];
    ++s.t;
    s.S += static_cast<Wide>(size);
    const bool generates = size == e.N();
    if (generates) {
      ++s.g;
      if (!comparablePairs(e, set).empty()) ++s.nonAntichain;
    }
    if (seen.insert(r.orbit(set).representative).second) {
      ++b.sizeOrbits[static_cast<std::size_t>(size)];
      ++s.orbits;
      if (generates) ++s.generatingOrbits;
    }
    std::int32_t i = k - 1;
    while (i >= 0 && set[static_cast<std::size_t>(i)] == e.N() - (k - 1 - i)) --i;
    if (i < 0) break;
    ++set[static_cast<std::size_t>(i)];
    for (std::int32_t j = i + 1; j < k; ++j) set[static_cast<std::size_t>(j)] = set[static_cast<std::size_t>(j) - 1] + 1;
  }
  return b;
}

// Closing each orbit of k-sets once gives every figure of closing each orbit
// of (k-1)-sets' extensions, and the orbit counts and strata of a pass over
// every set.
TEST(CensusByOrbits, EqualsTheExtensionsAndEverySetByBruteForce) {
  struct Case { int n; std::int32_t k; bool brute; };
  const Case cases[] = {{3, 2, true}, {3, 4, true}, {4, 2, true}, {4, 3, true}, {4, 5, true}, {4, 7, true},
                        {5, 2, true}, {5, 3, true}, {5, 4, false}, {5, 5, false}, {5, 6, false},
                        {6, 2, false}, {6, 3, false}, {6, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " k=" + std::to_string(c.k));
    const Equ e(c.n);
    const CensusFigures orbits = censusBy(e, c.k, CensusMethod::Orbits);
    const CensusFigures extensions = censusBy(e, c.k, CensusMethod::Extensions);
    expectSameFigures(orbits, extensions);
    EXPECT_EQ(orbits.failedCheck, "");
    EXPECT_EQ(extensions.failedCheck, "");
    ASSERT_EQ(orbits.strata.size(), extensions.strata.size());
    for (const auto& [type, s] : orbits.strata) {
      const Stratum& x = extensions.strata.at(type);
      EXPECT_TRUE(s.t == x.t && s.g == x.g && s.S == x.S && s.nonAntichain == x.nonAntichain) << blockTypeText(type, c.k);
    }
    if (!c.brute) continue;
    const BruteOrbits b = bruteOrbits(e, c.k);
    EXPECT_EQ(orbits.sizeOrbits, b.sizeOrbits);
    EXPECT_TRUE(orbits.strata == b.strata);
  }
}

// The orbits a unit lists: one set of each orbit of k-sets, with its size,
// stabiliser, block type and comparability as the library finds them.
TEST(CensusByOrbits, ListsOneRepresentativePerOrbit) {
  for (const auto& [n, k] : {std::pair{4, 3}, std::pair{5, 3}, std::pair{5, 4}}) {
    SCOPED_TRACE("n=" + std::to_string(n) + " k=" + std::to_string(k));
    const Equ e(n);
    const Renamings r(e);
    const ClosureEngine engine(e);
    const Census census(engine, k, CensusMethod::Orbits);
    auto ws = census.makeWorkspace();
    ws->listOrbits = true;
    CensusCounts unit;
    std::set<std::vector<std::int32_t>> orbits;
    Wide sets = 0;
    std::uint64_t listed = 0, expected = 0;
    for (std::int64_t u = 0; u < census.unitCount(); ++u) {
      census.runUnit(u, unit, *ws);
      for (const std::uint64_t c : unit.sizeOrbits) expected += c;
      for (const CensusOrbit& o : ws->closed) {
        const std::vector<std::int32_t> set(o.members, o.members + k);
        ++listed;
        sets += o.orbitSize;
        EXPECT_TRUE(orbits.insert(r.orbit(set).representative).second);
        EXPECT_EQ(o.size, spanSize(e, set));
        EXPECT_EQ(o.antichain, comparablePairs(e, set).empty());
        EXPECT_EQ(o.orbitSize * o.stabiliser, r.count());
        std::vector<std::uint32_t> blocks;
        for (const std::int32_t x : set) blocks.push_back(static_cast<std::uint32_t>(e.blockCount(x)));
        std::sort(blocks.begin(), blocks.end());
        std::uint32_t type = 0;
        for (const std::uint32_t c : blocks) type = type << 4 | c;
        EXPECT_EQ(o.type, type);
      }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(wideText(sets), wideText(binomial(e.N(), k)));
    // Off unless asked for.
    ws->listOrbits = false;
    census.runUnit(0, unit, *ws);
    EXPECT_TRUE(ws->closed.empty());
  }
}

TEST(CensusByOrbits, BlockTypesReadAndWritten) {
  EXPECT_EQ(blockTypeText(blockTypeOf("7-2-3-2", 4), 4), "2-2-3-7");
  EXPECT_EQ(blockTypeText(blockTypeOf("10-1", 2), 2), "1-10");
  for (const char* bad : {"2-2-3", "2-2-3-0", "2--3-7-1", "2-2-3-11", "a-2-3-4", ""}) EXPECT_EQ(blockTypeOf(bad, 4), 0u) << bad;
}

}  // namespace
}  // namespace equ
