// The sublattice a set generates: sizes, elements and covering pairs against
// straightforward computations, and batches that do not depend on threads.
#include <gtest/gtest.h>

#include <algorithm>

#include "equspan/equspan.hpp"
#include "src/library-support.hpp"

namespace equ {
namespace {

using test::referenceClosure;
using test::SetDraw;

TEST(SpanTest, FourPartitionsOfSevenElementsGenerateEquSeven) {
  const Equ e(7);
  std::vector<Partition> set;
  for (const char* t : {"12|34|567", "1357|246", "14|25|36|7", "17|23|45|6"}) set.push_back(Partition::parse(t));
  // members come back as sorted indices; 222 is 12|34|567.
  const Sublattice s = span(e, set);
  EXPECT_EQ(s.members, (std::vector<std::int32_t>{222, 521, 590, 843}));
  // 877 = Bell(7), so the span is all of Equ(7) and generates is set.
  EXPECT_EQ(s.size, 877);
  EXPECT_TRUE(s.generates);
  EXPECT_EQ(s.elements.size(), 877u);
  EXPECT_EQ(s.atoms, e.atoms());
  EXPECT_EQ(s.coatoms, e.partitions(2));
  // Empty, since none of the four generators refines another.
  EXPECT_TRUE(s.comparablePairs.empty());
  // spanSize gives only the size, which must match the full span.
  EXPECT_EQ(spanSize(e, s.members), 877);
}

TEST(SpanTest, SizesAndElementsAgreeWithThePlainFixedPoint) {
  for (int n = 1; n <= 8; ++n) {
    const Equ e(n);
    SetDraw draw{0x5eedu + static_cast<std::uint64_t>(n)};
    // k runs to 8, or to N when Equ(n) has fewer partitions (N is 1, 2 and 5 for n = 1 to 3).
    const int maxK = std::min<std::int32_t>(8, e.N());
    for (int k = 1; k <= maxK; ++k) {
      for (int t = 0; t < (n <= 6 ? 12 : 2); ++t) {
        // Larger sets of Part(8) mostly generate it, which the plain fixed point needs seconds for.
        if (n == 8 && k > 3) continue;
        const std::vector<std::int32_t> set = draw.set(e.N(), k);
        const std::vector<std::int32_t> expected = referenceClosure(e, set);
        // SpanDetail::Elements asks for the element list, which is compared as sorted indices with
        // the reference fixed point.
        const Sublattice s = span(e, set, SpanDetail::Elements);
        ASSERT_EQ(s.elements, expected) << "n = " << n << ", k = " << k;
        ASSERT_EQ(s.size, static_cast<std::int32_t>(expected.size()));
        // generates must hold exactly when the span contains every partition.
        ASSERT_EQ(s.generates, s.size == e.N());
        ASSERT_EQ(spanSize(e, set), s.size);
      }
    }
  }
}

// Covering pairs against the definition: x < y with nothing of the
// sublattice strictly between.
TEST(SpanTest, CoveringPairsAreThoseWithNothingBetween) {
  for (int n = 2; n <= 5; ++n) {
    const Equ e(n);
    SetDraw draw{17u * static_cast<std::uint64_t>(n)};
    for (int k = 1; k <= 4; ++k) {
      for (int t = 0; t < 10; ++t) {
        const std::vector<std::int32_t> set = draw.set(e.N(), std::min<std::int32_t>(k, e.N()));
        const Sublattice s = span(e, set);
        std::vector<IndexPair> expected;
        for (const std::int32_t x : s.elements) {
          for (const std::int32_t y : s.elements) {
            // Only strictly comparable pairs x < y in the refinement order can be covering pairs.
            if (x == y || !(e[x] <= e[y])) continue;
            bool between = false;
            for (const std::int32_t z : s.elements)
              between |= z != x && z != y && e[x] <= e[z] && e[z] <= e[y];
            // y covers x when no third element z of the sublattice lies between them.
            if (!between) expected.emplace_back(x, y);
          }
        }
        // Sorted, because s.covers is compared in order.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(s.covers, expected) << "n = " << n;
        // Each comparable pair lists a member first and an element at or above it second.
        for (const auto& [member, larger] : s.comparablePairs) EXPECT_TRUE(e[member] <= e[larger]);
      }
    }
  }
}

TEST(SpanTest, SmallSublatticesWhole) {
  const Equ e(3);  // 1|2|3, 1|23, 12|3, 123, 13|2 are 1..5
  // 1|2|3 < 1|23 < 123 is a chain of three, so its one middle element, 2, is both the only atom
  // and the only coatom.
  const Sublattice chain = span(e, std::vector<std::int32_t>{1, 2, 4});
  EXPECT_EQ(chain.size, 3);
  EXPECT_EQ(chain.covers, (std::vector<IndexPair>{{1, 2}, {2, 4}}));
  EXPECT_EQ(chain.atoms, std::vector<std::int32_t>{2});
  EXPECT_EQ(chain.coatoms, std::vector<std::int32_t>{2});
  // All three members are comparable, so every pair of them is listed, smaller first.
  EXPECT_EQ(chain.comparablePairs, (std::vector<IndexPair>{{1, 2}, {1, 4}, {2, 4}}));
  EXPECT_EQ(e.index(e.top()), 4);
  // The repeated 2 is dropped. 1|23 and 12|3 meet at the bottom, 1, and join to the top, 4, giving
  // four elements.
  const Sublattice two = span(e, std::vector<std::int32_t>{2, 3, 2});
  EXPECT_EQ(two.members, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(two.elements, (std::vector<std::int32_t>{1, 2, 3, 4}));
  // An empty set spans nothing, not even the one-element bottom.
  EXPECT_EQ(span(e, std::vector<std::int32_t>{}).size, 0);
  // 6 is past Equ(3)'s 5 entries and 0 is below 1, so both are refused.
  EXPECT_THROW(span(e, std::vector<std::int32_t>{6}), InputError);
  EXPECT_THROW(spanSize(e, std::vector<std::int32_t>{0}), InputError);
}

TEST(SpanTest, BatchesGiveTheSameSizesOnAnyNumberOfThreads) {
  for (int n : {5, 7, 9}) {
    const Equ e(n);
    SetDraw draw{99u + static_cast<std::uint64_t>(n)};
    std::vector<std::int32_t> sets;
    // Equ(9) has 21147 partitions, so fewer sets keep the run short.
    const int m = n == 9 ? 300 : 3000;
    for (int i = 0; i < m; ++i) {
      const auto s = draw.set(e.N(), 4);
      sets.insert(sets.end(), s.begin(), s.end());
    }
    // The last argument is the thread count; every thread count must give the same sizes in the
    // same set order.
    const std::vector<std::int32_t> one = spanSizes(e, sets, 4, 1);
    EXPECT_EQ(spanSizes(e, sets, 4, 2), one);
    EXPECT_EQ(spanSizes(e, sets, 4, 7), one);
    // Every 97th set is also spanned alone, from its 4-index slice of the flat array.
    for (int i = 0; i < m; i += 97)
      EXPECT_EQ(one[static_cast<std::size_t>(i)], spanSize(e, std::span(sets).subspan(static_cast<std::size_t>(i) * 4, 4)));
  }
  // Three indices are not a whole number of 2-index sets, and 16 is past Equ(4)'s 15 entries.
  EXPECT_THROW(spanSizes(Equ(4), std::vector<std::int32_t>{1, 2, 3}, 2), InputError);
  EXPECT_THROW(spanSizes(Equ(4), std::vector<std::int32_t>{1, 16}, 2), InputError);
}

// Refinement by table index agrees with refinement of the partitions as
// values on every pair, for every n up to 5 and for n = 10 (all 45 pairs of
// elements in use) on a sample.
TEST(SpanTest, RefinesByIndexAgreesWithPartitions) {
  for (int n : {1, 2, 3, 4, 5, 10}) {
    SCOPED_TRACE(n);
    const Equ e(n);
    SetDraw draw{7u + static_cast<std::uint64_t>(n)};
    int mismatches = 0;
    auto check = [&](std::int32_t x, std::int32_t y) {
      const bool expected = e[x].refines(e[y]);
      // comparable must equal refinement in either direction. Only the first five mismatches are
      // reported, to keep the output short.
      if ((refines(e, x, y) != expected || comparable(e, x, y) != (expected || e[y].refines(e[x]))) && ++mismatches <= 5)
        ADD_FAILURE() << x << " " << y;
    };
    if (n <= 5) {
      for (std::int32_t x = 1; x <= e.N(); ++x)
        for (std::int32_t y = 1; y <= e.N(); ++y) check(x, y);
    } else {
      // Each random pair is also checked against the top and the bottom (index 1), since every
      // partition refines the top and is refined by the bottom.
      const std::int32_t top = e.index(e.top());
      for (int i = 0; i < 2000; ++i) {
        const auto s = draw.set(e.N(), 2);
        check(s[0], s[1]);
        check(s[0], top);
        check(1, s[1]);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // Indices outside 1..15 are refused for Equ(4).
  EXPECT_THROW(refines(Equ(4), 0, 1), InputError);
  EXPECT_THROW(comparable(Equ(4), 1, 16), InputError);
}

// The Hasse diagram of M3 in Equ(4) as DOT, in both looks: the program's
// file and the bare one, every kind of label.
TEST(SpanTest, HasseDotOfMThree) {
  const Equ e(4);
  // 7, 12 and 15 are 12|34, 13|24 and 14|23. Any two of them meet at the bottom and join to the
  // top 1234 (index 9), which gives the five-element M3.
  const Sublattice m3 = span(e, std::vector<std::int32_t>{7, 12, 15});
  // The default look names each node p followed by its index, labels it with block text, and fills
  // the generators.
  EXPECT_EQ(hasseDot(e, m3),
            "digraph sublattice {\n"
            "  // The sublattice of Equ(4) generated by 12|34 13|24 14|23: 5 elements; the generators are filled.\n"
            "  rankdir=BT;\n"
            "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10];\n"
            "  edge [arrowhead=none];\n"
            "  p1 [label=\"1|2|3|4\"];\n"
            "  p7 [label=\"12|34\", style=\"rounded,filled\", fillcolor=\"#a6cee3\"];\n"
            "  p9 [label=\"1234\"];\n"
            "  p12 [label=\"13|24\", style=\"rounded,filled\", fillcolor=\"#a6cee3\"];\n"
            "  p15 [label=\"14|23\", style=\"rounded,filled\", fillcolor=\"#a6cee3\"];\n"
            "  p1 -> p7;\n  p1 -> p12;\n  p1 -> p15;\n  p7 -> p9;\n  p12 -> p9;\n  p15 -> p9;\n"
            "}\n");
  const Sublattice chain = span(e, std::vector<std::int32_t>{7});
  // Both labels put the text and the index on two lines; a one-generator sublattice has one node
  // and no edges.
  EXPECT_EQ(hasseDot(e, chain, {HasseLabels::Both, HasseLook::BoldMembers}),
            "digraph sublattice {\n"
            "  rankdir=BT;\n"
            "  node [shape=plaintext, fontname=\"Helvetica\"];\n"
            "  edge [dir=none];\n"
            "  7 [label=\"12|34\\n7\", shape=box, style=bold];\n"
            "}\n");
  const std::string indices = hasseDot(e, m3, {HasseLabels::Indices, HasseLook::BoldMembers});
  // Index labels leave non-members plain and draw the members as bold boxes.
  EXPECT_NE(indices.find("  9 [label=\"9\"];\n  12 [label=\"12\", shape=box, style=bold];\n"), std::string::npos);
  EXPECT_NE(indices.find("  12 -> 9;\n  15 -> 9;\n}\n"), std::string::npos);
  // From 200 elements on, dot is told to lay out quickly.
  const Equ e5(5);
  // The bottom and top of Equ(5) span two elements, below the 200 threshold, so no fast-layout
  // line appears.
  const Sublattice all = span(e5, std::vector<std::int32_t>{1, e5.N()});
  EXPECT_EQ(hasseDot(e5, all).find("newrank=true"), std::string::npos);
  const Equ e6(6);
  // The atoms generate all 203 partitions of Equ(6), past 200, so the fast-layout settings appear.
  const std::string whole = hasseDot(e6, span(e6, e6.atoms()));
  EXPECT_NE(whole.find("  rankdir=BT;\n  newrank=true; mclimit=0.001; nslimit=0.01; nslimit1=0.01; splines=false;\n"),
            std::string::npos);
}

}  // namespace
}  // namespace equ
