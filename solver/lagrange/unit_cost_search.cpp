#include "lagrange/unit_cost_search.h"

#include <algorithm>
#include <random>

namespace covsolve {
namespace {

// Swaps between two questions whether to stop.
constexpr long long kStopCheckSwaps = 256;

// The search's state: the cover, how many of its columns cover each row,
// the rows none covers and the rows' weights.
class CoverState {
 public:
  CoverState(const SparseMatrix& matrix, const std::vector<int>& cover)
      : matrix_(matrix),
        in_cover_(static_cast<std::size_t>(matrix.num_cols), 0),
        count_(static_cast<std::size_t>(matrix.num_rows), 0),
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

  // The weight of the rows that only `col` covers.
  long long Loss(int col) const {
    long long loss = 0;
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      if (count_[*row] == 1) loss += weight_[*row];
    }
    return loss;
  }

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
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      if (count_[*row]++ == 0 && uncovered_at_[*row] >= 0) Uncover(*row, false);
    }
  }

  void Remove(int col) {
    in_cover_[col] = 0;
    columns_.erase(std::find(columns_.begin(), columns_.end(), col));
    for (const int* row = matrix_.cols.begin(col); row != matrix_.cols.end(col); ++row) {
      if (--count_[*row] == 0) Uncover(*row, true);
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
  std::vector<int> count_;
  std::vector<long long> weight_;
  std::vector<int> uncovered_;     // rows that no column of the cover covers
  std::vector<int> uncovered_at_;  // per row: its place in uncovered_, or -1
};

// Keeps the best of a stream of candidates, a tie replacing the one kept
// with the chance that makes the choice uniform among the ties.
class UniformBest {
 public:
  explicit UniformBest(std::mt19937* random) : random_(random) {}

  void Offer(int candidate, long long key) {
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
  long long key_ = 0;
  int ties_ = 0;
};

// The cover's column whose loss is least.
int LeastLoss(const CoverState& state, std::mt19937* random) {
  UniformBest best(random);
  for (int col : state.columns()) best.Offer(col, state.Loss(col));
  return best.chosen();
}

}  // namespace

std::vector<int> SearchUnitCostCover(const SparseMatrix& matrix, const std::vector<int>& cover,
                                     const UnitCostSearch& settings) {
  CoverState state(matrix, cover);
  std::vector<int> best = state.columns();
  std::sort(best.begin(), best.end());
  if (!state.uncovered().empty()) return best;  // not a cover: nothing to improve
  std::mt19937 random(settings.seed);
  for (long long swap = 0; swap < settings.swaps; swap++) {
    if (swap % kStopCheckSwaps == 0 && settings.should_stop != nullptr &&
        settings.should_stop(settings.context)) {
      break;
    }
    if (state.uncovered().empty()) {
      if (state.columns().size() < best.size()) best = state.columns();
      // One column covers every row (or there is none): nothing smaller.
      if (static_cast<long long>(best.size()) <= std::max(settings.target, 1LL)) break;
      // One column fewer to look for.
      state.Remove(LeastLoss(state, &random));
      continue;
    }
    const int dropped = LeastLoss(state, &random);
    state.Remove(dropped);
    const std::vector<int>& uncovered = state.uncovered();
    const int row = uncovered[std::uniform_int_distribution<std::size_t>(
        0, uncovered.size() - 1)(random)];
    UniformBest taken(&random);
    for (const int* col = matrix.rows.begin(row); col != matrix.rows.end(row); ++col) {
      if (!state.in_cover(*col) && *col != dropped) taken.Offer(*col, -state.Gain(*col));
    }
    state.Add(taken.chosen() >= 0 ? taken.chosen() : dropped);
    state.RaiseUncoveredWeights();
  }
  if (state.uncovered().empty() && state.columns().size() < best.size()) best = state.columns();
  std::sort(best.begin(), best.end());
  return best;
}

}  // namespace covsolve
