#include "lagrange/cover_local_search.h"

#include <algorithm>
#include <random>

namespace covsolve::internal {
namespace {

// Swaps between two questions whether to stop.
constexpr long long kStopCheckSwaps = 256;

// The search's state: the cover, how many of its columns cover each row,
// the rows none covers and the rows' weights. Each column of the cover
// keeps its loss up to date: it changes only when a row's count goes from
// or to 1 (a row's weight rises only while no column covers it), and the
// one column that covers such a row is the sum of those that cover it.
class CoverState {
 public:
  CoverState(const SparseMatrix& matrix, const std::vector<int>& cover)
      : matrix_(matrix),
        in_cover_(static_cast<std::size_t>(matrix.num_cols), 0),
        loss_(static_cast<std::size_t>(matrix.num_cols), 0),
        count_(static_cast<std::size_t>(matrix.num_rows), 0),
        covering_sum_(static_cast<std::size_t>(matrix.num_rows), 0),
        weight_(static_cast<std::size_t>(matrix.num_rows), 1),
        uncovered_at_(static_cast<std::size_t>(matrix.num_rows), -1) {
    for (int col : cover) {
      if (!in_cover_[col]) Add(col);
    }
    for (int row = 0; row < matrix.num_rows; row++) {
      if (count_[row] == 0) Uncover(row, true);
    }
  }

  const std::vector<int>& columns() const { return columns_; }
  const std::vector<int>& uncovered() const { return uncovered_; }
  bool in_cover(int col) const { return in_cover_[col] != 0; }

  // The weight of the rows that only `col`, a column of the cover, covers.
  long long Loss(int col) const { return loss_[col]; }

  // The weight of the rows that `col` would cover and none does.
  long long Gain(int col) const {
    long long gain = 0;
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      if (count_[*row] == 0) gain += weight_[*row];
    }
    return gain;
  }

  void Add(int col) {
    in_cover_[col] = 1;
    columns_.push_back(col);
    loss_[col] = 0;
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      const int before = count_[*row]++;
      if (before == 0) {
        loss_[col] += weight_[*row];
        if (uncovered_at_[*row] >= 0) Uncover(*row, false);
      } else if (before == 1) {
        loss_[covering_sum_[*row]] -= weight_[*row];  // no longer the only one
      }
      covering_sum_[*row] += col;
    }
  }

  void Remove(int col) {
    in_cover_[col] = 0;
    columns_.erase(std::find(columns_.begin(), columns_.end(), col));
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      covering_sum_[*row] -= col;
      const int after = --count_[*row];
      if (after == 0) {
        Uncover(*row, true);
      } else if (after == 1) {
        loss_[covering_sum_[*row]] += weight_[*row];  // now the only one
      }
    }
  }

  void RaiseUncoveredWeights() {
    for (int row : uncovered_) weight_[row]++;
  }

 private:
  // Files `row` among the uncovered rows, or takes it out of them.
  void Uncover(int row, bool uncovered) {
    if (uncovered) {
      uncovered_at_[row] = static_cast<int>(uncovered_.size());
      uncovered_.push_back(row);
      return;
    }
    const int at = uncovered_at_[row];
    uncovered_[at] = uncovered_.back();
    uncovered_at_[uncovered_[at]] = at;
    uncovered_.pop_back();
    uncovered_at_[row] = -1;
  }

  const SparseMatrix& matrix_;
  std::vector<unsigned char> in_cover_;
  std::vector<int> columns_;
  std::vector<long long> loss_;          // per column of the cover
  std::vector<int> count_;
  std::vector<long long> covering_sum_;  // per row: the sum of the columns that cover it
  std::vector<long long> weight_;
  std::vector<int> uncovered_;     // rows that no column of the cover covers
  std::vector<int> uncovered_at_;  // per row: its place in uncovered_, or -1
};

// Keeps the best of a stream of candidates, a tie replacing the one kept
// with the chance that makes the choice uniform among the ties.
class UniformBest {
 public:
  explicit UniformBest(std::mt19937* random) : random_(random) {}

  void Offer(int candidate, double key) {
    if (chosen_ >= 0 && key > key_) return;
    ties_ = chosen_ >= 0 && key == key_ ? ties_ + 1 : 1;
    if (ties_ > 1 && std::uniform_int_distribution<int>(1, ties_)(*random_) != 1) return;
    chosen_ = candidate;
    key_ = key;
  }

  int chosen() const { return chosen_; }

 private:
  std::mt19937* random_;
  int chosen_ = -1;
  double key_ = 0.0;
  int ties_ = 0;
};

// The cover's column whose loss per unit of cost is least, other than `kept`
// (-1: any); -1 when there is none.
int LeastLossPerCost(const CoverState& state, const std::vector<long long>& costs, int kept,
                     std::mt19937* random) {
  UniformBest best(random);
  for (int col : state.columns()) {
    if (col == kept) continue;
    best.Offer(col, static_cast<double>(state.Loss(col)) / static_cast<double>(costs[col]));
  }
  return best.chosen();
}

// A random row of those no column of the cover covers (there is one).
int RandomUncovered(const CoverState& state, std::mt19937* random) {
  const std::vector<int>& uncovered = state.uncovered();
  return uncovered[std::uniform_int_distribution<std::size_t>(0, uncovered.size() - 1)(*random)];
}

// Of the columns of `row` outside the cover, other than `excluded`, that
// cost less than `room`, the one that covers the most uncovered weight per
// unit of cost; -1 when none does.
int BestGainPerCost(const SparseMatrix& matrix, const std::vector<long long>& costs,
                    const CoverState& state, int row, int excluded, long long room,
                    std::mt19937* random) {
  UniformBest best(random);
  for (const int* col = matrix.rows.begin(row); col != matrix.rows.end(row); ++col) {
    if (!state.in_cover(*col) && *col != excluded && costs[*col] < room) {
      best.Offer(*col, -static_cast<double>(state.Gain(*col)) / static_cast<double>(costs[*col]));
    }
  }
  return best.chosen();
}

}  // namespace

std::vector<int> SearchCheaperCover(const SparseMatrix& matrix, const std::vector<long long>& costs,
                                    const std::vector<int>& cover,
                                    const CoverLocalSearch& settings) {
  CoverState state(matrix, cover);
  std::vector<int> best = state.columns();
  std::sort(best.begin(), best.end());
  if (!state.uncovered().empty()) return best;  // not a cover: nothing to improve
  long long cost = 0;
  for (int col : best) cost += costs[col];
  long long best_cost = cost;
  // No cover costs less than its cheapest column: a cover of that cost
  // ends the search as the target does.
  const long long cheapest =
      matrix.num_cols > 0 ? *std::min_element(costs.begin(), costs.begin() + matrix.num_cols) : 0;
  const long long floor = std::max(settings.target, cheapest);
  const bool equal_costs =
      matrix.num_cols == 0 ||
      cheapest == *std::max_element(costs.begin(), costs.begin() + matrix.num_cols);
  std::mt19937 random(settings.seed);
  int dropped = -1;  // the column the last swap dropped
  int taken = -1;    // the column the last swap took
  for (long long swap = 0; swap < settings.swaps; swap++) {
    if (swap % kStopCheckSwaps == 0 && settings.stop != nullptr && settings.stop->Stopped()) {
      break;
    }
    if (state.uncovered().empty()) {
      if (cost < best_cost) {
        best_cost = cost;
        best = state.columns();
      }
      if (best_cost <= floor) break;
      // A cover cheaper than the best to look for.
      while (cost >= best_cost && !state.columns().empty()) {
        const int col = LeastLossPerCost(state, costs, -1, &random);
        state.Remove(col);
        cost -= costs[col];
      }
      continue;
    }
    if (equal_costs) {
      // The cover stays one column under the best: a column out, one in.
      dropped = LeastLossPerCost(state, costs, -1, &random);  // the cover has a column or more
      state.Remove(dropped);
      cost -= costs[dropped];
      int added = BestGainPerCost(matrix, costs, state, RandomUncovered(state, &random), dropped,
                                  best_cost - cost, &random);
      if (added < 0) added = dropped;
      state.Add(added);
      cost += costs[added];
    } else {
      // A column in where one fits under the best cover's cost, else one
      // out (not the one last taken).
      const int added = BestGainPerCost(matrix, costs, state, RandomUncovered(state, &random),
                                        dropped, best_cost - cost, &random);
      if (added >= 0) {
        state.Add(added);
        cost += costs[added];
        taken = added;
      } else {
        dropped = LeastLossPerCost(state, costs, taken, &random);
        if (dropped < 0) dropped = LeastLossPerCost(state, costs, -1, &random);
        if (dropped < 0) break;  // no column, and none fits: nothing cheaper covers the row
        state.Remove(dropped);
        cost -= costs[dropped];
      }
    }
    state.RaiseUncoveredWeights();
  }
  if (state.uncovered().empty() && cost < best_cost) best = state.columns();
  std::sort(best.begin(), best.end());
  return best;
}

std::vector<int> SearchCheaperCoverAmong(const SparseMatrix& matrix,
                                         const std::vector<long long>& costs,
                                         const std::vector<int>& cover,
                                         const std::vector<int>& among,
                                         const CoverLocalSearch& settings) {
  std::vector<int> cols = among;
  cols.insert(cols.end(), cover.begin(), cover.end());
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  const auto place = [&cols](int col) {
    return static_cast<int>(std::lower_bound(cols.begin(), cols.end(), col) - cols.begin());
  };
  std::vector<long long> own_costs;
  own_costs.reserve(cols.size());
  for (int col : cols) own_costs.push_back(costs[col]);
  std::vector<int> start;
  start.reserve(cover.size());
  for (int col : cover) start.push_back(place(col));
  std::vector<int> found =
      SearchCheaperCover(MatrixOfColumns(matrix, cols), own_costs, start, settings);
  for (int& col : found) col = cols[col];  // ascending still: so are `cols`
  return found;
}

}  // namespace covsolve::internal
