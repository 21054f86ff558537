// ledger.cpp - the coordinator's books of units, and the words for how a run of units ended.
#include "distrib/units.hpp"

#include <algorithm>

namespace equ {

// With LargestFirst, units go out by cost, highest first, and equal costs by ascending id: ids 3,
// 1 and 2 with costs 5, 5 and 9 give the order 2, 1, 3. Any other order keeps the vector as given.
UnitLedger::UnitLedger(std::vector<WorkUnit> units, HandOut order) {
  if (order == HandOut::LargestFirst) {
    std::stable_sort(units.begin(), units.end(), [](const WorkUnit& a, const WorkUnit& b) {
      return a.cost != b.cost ? a.cost > b.cost : a.id < b.id;
    });
  }
  order_.reserve(units.size());
  for (const WorkUnit& u : units) order_.push_back(u.id);
}

// Each position of order_ is handed out once, so no id is taken twice. Once every unit has gone
// out, this returns nullopt.
std::optional<std::int64_t> UnitLedger::take(int rank) {
  if (next_ == order_.size()) return std::nullopt;
  const std::int64_t id = order_[next_++];
  holder_[id] = rank;
  return id;
}

// Only the rank that holds id can finish it. A second finish or a wrong rank returns false and
// changes nothing.
bool UnitLedger::finish(int rank, std::int64_t id) {
  const auto it = holder_.find(id);
  if (it == holder_.end() || it->second != rank) return false;
  holder_.erase(it);
  return true;
}

bool UnitLedger::holds(int rank, std::int64_t id) const {
  const auto it = holder_.find(id);
  return it != holder_.end() && it->second == rank;
}

// These are the units taken but not yet finished, sorted by rank and then id, which is the
// grouping describeLost expects.
std::vector<LostUnit> UnitLedger::held() const {
  std::vector<LostUnit> out;
  for (const auto& [id, rank] : holder_) out.push_back({id, rank});
  std::sort(out.begin(), out.end(),
            [](const LostUnit& a, const LostUnit& b) { return a.rank != b.rank ? a.rank < b.rank : a.id < b.id; });
  return out;
}

std::string describeOutcome(const UnitsOutcome& outcome) {
  // A silent rank is the likely cause: mpirun signals the others when one dies.
  std::string text;
  for (const int r : outcome.silentRanks) {
    std::string its;
    for (const LostUnit& u : outcome.lost) {
      if (u.rank == r) its += (its.empty() ? "" : ", ") + std::to_string(u.id);
    }
    text += "rank " + std::to_string(r) + " did not answer: it has died or was killed";
    if (!its.empty()) text += ", and lost its unit" + std::string(its.find(',') == std::string::npos ? " " : "s ") + its;
    text += "; ";
  }
  text += outcome.message;
  if (!outcome.lost.empty()) text += "; units not finished: " + describeLost(outcome.lost);
  return text;
}

// Consecutive entries with the same rank form one group, so the input must be sorted by rank. For
// example, (1, rank 0), (5, rank 0), (3, rank 2) gives "rank 0: units 1, 5; rank 2: unit 3".
std::string describeLost(const std::vector<LostUnit>& lost) {
  std::string text;
  for (std::size_t i = 0; i < lost.size();) {
    std::size_t j = i;
    while (j < lost.size() && lost[j].rank == lost[i].rank) ++j;
    if (!text.empty()) text += "; ";
    text += "rank " + std::to_string(lost[i].rank) + (j - i == 1 ? ": unit " : ": units ");
    for (std::size_t k = i; k < j; ++k) text += (k == i ? "" : ", ") + std::to_string(lost[k].id);
    i = j;
  }
  return text;
}

}  // namespace equ
