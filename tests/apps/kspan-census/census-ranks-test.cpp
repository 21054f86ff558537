// census-ranks-test.cpp - a unit's counts (and its isomorphism types) as bytes between ranks: the
// bytes of a real unit come back as the same record, and bytes damaged on the way are refused,
// never journalled.
#include "apps/kspan-census/census-ranks.hpp"
#include "apps/kspan-census/census-iso-journal.hpp"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <tuple>

#include "equspan/equ.hpp"
#include "partcore/census-journal.hpp"

namespace equ {
namespace {

TEST(CensusCodec, ARecordComesBackAsItWasAndDamageIsRefused) {
  const Equ equ(5);
  const CensusUnits census(equ, 4, CensusMethod::Orbits, 1);
  const auto ws = census.makeWorkspace();
  const std::int64_t unit = census.unitCount() - 1;
  CensusCounts counts;
  census.runUnit(unit, counts, *ws);
  const std::string record = journalRecord(unit, counts);
  const std::string candidate = "14 1 1,2,3,4\t1|2|3|45 1|2|345 12|345 12345\t14\t5\t2\tno\t1-2-3-4\n";

  const UnitCodec plain = censusCodec(equ.N(), false), catalogued = censusCodec(equ.N(), true);
  EXPECT_EQ(plain.encode(unit, plain.decode(unit, record)), record);
  EXPECT_EQ(catalogued.encode(unit, catalogued.decode(unit, record + candidate)), record + candidate);

  // A changed digit is caught by the record's checksum.
  std::string digit = record;
  const std::size_t at = digit.find_first_of("123456789", digit.find(" s="));
  digit[at] = digit[at] == '9' ? '8' : static_cast<char>(digit[at] + 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::int64_t id;
    const UnitCodec* codec;
  };
  const Case cases[] = {
      {"a changed digit", digit, unit, &plain},
      {"another unit's record", record, unit - 1, &plain},
      {"cut short", record.substr(0, record.size() / 2), unit, &plain},
      {"no line end", record.substr(0, record.size() - 1), unit, &plain},
      {"candidates a plain run never asked for", record + candidate, unit, &plain},
      {"a candidate cut short", record + candidate.substr(0, 20), unit, &catalogued},
      {"nothing", "", unit, &plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.codec->decode(c.id, c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "the counts of unit " + std::to_string(c.id) + " arrived damaged");
    }
  }
}

// A unit's types carry their whole canonical forms: they come back equal,
// and a changed byte anywhere is refused.
TEST(IsoTypesCodec, TypesComeBackWholeAndDamageIsRefused) {
  const Equ equ(5);
  const CensusUnits units(equ, 4);
  const auto ws = units.makeWorkspace(true);
  const std::int64_t unit = units.unitCount() - 1;
  IsoUnitResult r;
  runIsoTypesUnit(units, unit, *ws, wholeLatticeType(equ), r.counts, r.types);
  ASSERT_GT(r.types.types.size(), 1u);
  const UnitCodec codec = isoTypesCodec(equ.N());
  const std::string bytes = codec.encode(unit, std::make_any<IsoUnitResult>(r));
  const UnitResult back = codec.decode(unit, bytes);
  EXPECT_EQ(std::any_cast<const IsoUnitResult&>(back).counts, r.counts);
  EXPECT_EQ(std::any_cast<const IsoUnitResult&>(back).types, r.types);
  std::string changed = bytes;
  changed[bytes.size() / 2] = changed[bytes.size() / 2] == '1' ? '2' : '1';
  for (const auto& [what, damaged, id] : {std::tuple{"a changed byte", changed, unit},
                                          std::tuple{"cut short", bytes.substr(0, bytes.size() - 3), unit},
                                          std::tuple{"another unit's", bytes, unit - 1}}) {
    EXPECT_THROW(codec.decode(id, damaged), std::runtime_error) << what;
  }
}

}  // namespace
}  // namespace equ
