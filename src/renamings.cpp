// renamings.cpp - the renamings of the base set acting on partitions and sets
// of them: images, least images, and canonical labellings of coloured graphs.
#include "equspan/renamings.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "equspan/error.hpp"
#include "src/nauty-workspace.hpp"
#include "src/equ-data.hpp"
#include "src/permutation-action.hpp"

// nauty for 64-bit set words; these graphs have at most 64 vertices, so one
// set word per row and fixed arrays (the library itself sizes dynamically).
#define WORDSIZE 64
#define MAXN WORDSIZE
#include <nauty.h>

namespace equ {

struct Renamings::Impl {
  explicit Impl(const Equ& e) : equ(e), d(e.data()) {}
  Equ equ;
  const EquData& d;
  std::uint64_t factorial = 1;
  std::vector<std::uint16_t> maskOf;      // [x * n + e]: the elements of e's block in x
  std::vector<std::uint16_t> blocks;      // per x: its blocks of two or more elements, as masks
  std::vector<std::int32_t> firstBlock;   // x -> start in blocks (N + 2 entries)

  std::int32_t imageOf(std::int32_t x, const std::uint8_t* perm) const { return renamedIndex(d, x, perm); }
};

Renamings::Renamings(const Equ& equ) : impl_(std::make_unique<Impl>(equ)) {
  Impl& s = *impl_;
  const EquData& d = s.d;
  const auto n = static_cast<std::size_t>(d.n);
  const auto cols = static_cast<std::size_t>(d.N) + 1;
  for (int i = 2; i <= d.n; ++i) s.factorial *= static_cast<std::uint64_t>(i);
  s.maskOf.assign(cols * n, 0);
  s.firstBlock.assign(cols + 1, 0);
  for (std::int32_t x = 1; x <= d.N; ++x) {
    const std::uint8_t* g = d.growth(x);
    std::array<std::uint16_t, Equ::kMaxElements> masks{};
    for (std::size_t e = 0; e < n; ++e) masks[g[e]] = static_cast<std::uint16_t>(masks[g[e]] | 1u << e);
    for (std::size_t e = 0; e < n; ++e) s.maskOf[static_cast<std::size_t>(x) * n + e] = masks[g[e]];
    s.firstBlock[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(s.blocks.size());
    const int blockCount = d.blockCounts[static_cast<std::size_t>(x)];
    for (int b = 0; b < blockCount; ++b) {
      const std::uint16_t bm = masks[static_cast<std::size_t>(b)];
      if ((bm & (bm - 1)) != 0) s.blocks.push_back(bm);
    }
  }
  s.firstBlock[cols] = static_cast<std::int32_t>(s.blocks.size());
}

Renamings::~Renamings() = default;
Renamings::Renamings(Renamings&&) noexcept = default;
Renamings& Renamings::operator=(Renamings&&) noexcept = default;

const Equ& Renamings::equ() const { return impl_->equ; }
int Renamings::n() const { return impl_->d.n; }
std::uint64_t Renamings::count() const { return impl_->factorial; }

std::uint8_t Renamings::blockOf(std::int32_t x, int e) const { return impl_->d.growth(x)[e]; }
std::uint16_t Renamings::maskOf(std::int32_t x, int e) const {
  return impl_->maskOf[static_cast<std::size_t>(x) * static_cast<std::size_t>(impl_->d.n) + static_cast<std::size_t>(e)];
}
std::int32_t Renamings::imageOf(std::int32_t x, const std::uint8_t* perm) const { return impl_->imageOf(x, perm); }

namespace {

// A renaming given 1-based, checked, as 0-based images.
std::array<std::uint8_t, Equ::kMaxElements> zeroBased(std::span<const int> renaming, int n) {
  std::array<std::uint8_t, Equ::kMaxElements> perm{};
  std::string text;
  for (const int v : renaming) text += (text.empty() ? "" : " ") + std::to_string(v);
  if (static_cast<int>(renaming.size()) != n)
    throw InputError("renaming \"" + text + "\": expected the images of 1.." + std::to_string(n));
  std::uint32_t seen = 0;
  for (int e = 0; e < n; ++e) {
    const int v = renaming[static_cast<std::size_t>(e)];
    if (v < 1 || v > n || (seen >> v & 1u) != 0)
      throw InputError("renaming \"" + text + "\" is not a permutation of 1.." + std::to_string(n));
    seen |= 1u << v;
    perm[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(v - 1);
  }
  return perm;
}

void checkMembers(const EquData& d, std::span<const std::int32_t> members) {
  for (const std::int32_t x : members) {
    if (x < 1 || x > d.N)
      throw InputError("index " + std::to_string(x) + " is outside 1.." + std::to_string(d.N) + ", the partitions of Part(" +
                       std::to_string(d.n) + ")");
  }
}

thread_local std::vector<std::uint8_t>* gGeneratorSink = nullptr;
thread_local int gGeneratorElements = 0;

void collectGenerator(int, int* perm, int*, int, int, int) {
  if (gGeneratorSink == nullptr) return;
  for (int e = 0; e < gGeneratorElements; ++e) gGeneratorSink->push_back(static_cast<std::uint8_t>(perm[e]));
}

}  // namespace

Partition Renamings::image(const Partition& p, std::span<const int> renaming) const {
  return impl_->equ.at(image(impl_->equ.index(p), renaming));
}

std::int32_t Renamings::image(std::int32_t index, std::span<const int> renaming) const {
  checkMembers(impl_->d, std::span<const std::int32_t>(&index, 1));
  const auto perm = zeroBased(renaming, impl_->d.n);
  return impl_->imageOf(index, perm.data());
}

std::vector<std::int32_t> Renamings::image(std::span<const std::int32_t> members, std::span<const int> renaming) const {
  checkMembers(impl_->d, members);
  const auto perm = zeroBased(renaming, impl_->d.n);
  std::vector<std::int32_t> out;
  for (const std::int32_t x : members) out.push_back(impl_->imageOf(x, perm.data()));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The coloured graph of a set of partitions: one vertex per element, one per
// member, and one per block of two or more elements, joined to its elements
// and its member. Renamings of the elements that map the set onto itself are
// exactly the automorphisms of that graph (members may be swapped); a member
// is known by its blocks, so no automorphism moves blocks or members alone.
Canon Renamings::canonicalLabel(std::span<const std::int32_t> members, std::vector<std::uint8_t>* generators,
                                const std::vector<char>* eligible) const {
  const Impl& s = *impl_;
  const int n = s.d.n;
  const int m = static_cast<int>(members.size());
  graph g[MAXN];
  int lab[MAXN], ptn[MAXN], orbits[MAXN];
  graph canong[MAXN];
  int v = n + m;
  EMPTYGRAPH(g, 1, MAXN);
  for (int j = 0; j < m; ++j) {
    const std::int32_t x = members[static_cast<std::size_t>(j)];
    for (std::int32_t b = s.firstBlock[static_cast<std::size_t>(x)]; b < s.firstBlock[static_cast<std::size_t>(x) + 1]; ++b) {
      if (v >= MAXN) throw InputError("a set of " + std::to_string(m) + " partitions is too large to label");
      const std::uint16_t mask = s.blocks[static_cast<std::size_t>(b)];
      for (int e = 0; e < n; ++e) {
        if ((mask >> e & 1u) != 0) ADDONEEDGE(g, v, e, 1);
      }
      ADDONEEDGE(g, v, n + j, 1);
      ++v;
    }
  }
  // Three cells: elements, members, blocks.
  for (int i = 0; i < v; ++i) {
    lab[i] = i;
    ptn[i] = 1;
  }
  ptn[n - 1] = 0;
  if (m > 0) ptn[n + m - 1] = 0;
  ptn[v - 1] = 0;
  DEFAULTOPTIONS_GRAPH(options);
  options.getcanon = TRUE;
  options.defaultptn = FALSE;
  options.userautomproc = generators != nullptr ? collectGenerator : nullptr;
  statsblk stats;
  gGeneratorSink = generators;
  gGeneratorElements = n;
  releaseNautyWorkspaceAtThreadExit();
  densenauty(g, lab, ptn, orbits, &options, &stats, 1, v, canong);
  gGeneratorSink = nullptr;

  Canon c;
  if (m > 0) {
    // The member cell is labelled as a block of consecutive positions: its
    // first (eligible) vertex is the canonical member.
    int first = lab[n];
    if (eligible != nullptr) {
      for (int p = n; p < n + m; ++p) {
        if ((*eligible)[static_cast<std::size_t>(lab[p] - n)] != 0) {
          first = lab[p];
          break;
        }
      }
    }
    assert(first >= n && first < n + m);
    c.lastIsFirst = orbits[first] == orbits[n + m - 1];
  }
  c.stabiliser = static_cast<std::uint64_t>(std::llround(stats.grpsize1 * std::pow(10.0, stats.grpsize2)));
  return c;
}

std::uint64_t Renamings::stabiliserOrder(std::span<const std::int32_t> members) const {
  checkMembers(impl_->d, members);
  std::vector<std::int32_t> set(members.begin(), members.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return canonicalLabel(set).stabiliser;
}

Orbit Renamings::orbit(std::span<const std::int32_t> members) const {
  const Impl& s = *impl_;
  checkMembers(s.d, members);
  std::vector<std::int32_t> set(members.begin(), members.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  Orbit o;
  o.stabiliser = canonicalLabel(set).stabiliser;
  o.size = s.factorial / o.stabiliser;
  // The least image, over every renaming. The bottom and the top are fixed
  // by all of them and stay where they are.
  // Merging the same fixed members into two sets keeps their order, so the
  // least image is the fixed members with the least image of the rest.
  o.representative = set;
  const std::int32_t topIndex = s.equ.index(Partition::top(s.d.n));
  std::vector<std::int32_t> moving, fixed;
  for (const std::int32_t x : set) (x != 1 && x != topIndex ? moving : fixed).push_back(x);
  if (moving.empty() || o.size == 1) return o;
  const std::vector<std::int32_t> best = leastImage(s.d, std::move(moving));
  o.representative = fixed;
  o.representative.insert(o.representative.end(), best.begin(), best.end());
  std::sort(o.representative.begin(), o.representative.end());
  return o;
}

}  // namespace equ
