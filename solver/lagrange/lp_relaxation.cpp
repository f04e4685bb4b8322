#include "lagrange/lp_relaxation.h"

#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace covsolve::internal {
namespace {

// A solve asks the caller whether to stop every this many iterations:
// on a crew-scheduling instance of 2,586 rows a cold solve takes minutes,
// an iteration milliseconds, and asking reads the clock.
constexpr int kStopCheckIterations = 50;

}  // namespace

// Asks the caller of the solve in progress, every kStopCheckIterations
// iterations, whether to stop; CLP then ends the solve with status 5.
// CLP keeps a copy of it, which reads the same request.
class LpRelaxation::StopHandler : public ClpEventHandler {
 public:
  explicit StopHandler(StopToken* const* stop) : stop_(stop) {}
  ClpEventHandler* clone() const override { return new StopHandler(*this); }
  int event(Event which) override {
    if (which != endOfIteration || *stop_ == nullptr ||
        ++iterations_ % kStopCheckIterations != 0) {
      return -1;
    }
    return (*stop_)->Stopped() ? 0 : -1;
  }

 private:
  StopToken* const* stop_;  // the relaxation's, which the solve sets
  long long iterations_ = 0;
};

LpRelaxation::LpRelaxation(const CoverInstance& core, const Advanced& advanced)
    : core_(core),
      advanced_(advanced), lp_(std::make_unique<ClpSimplex>()),
      lp_col_(static_cast<std::size_t>(core.num_cols()), -1) {
  lp_->setLogLevel(0);
  // Every row asks for 1 at every node: a row that a column decided to 1
  // covers is met by that column, fixed at 1.
  const int rows = core.num_rows();
  const std::vector<double> lower(static_cast<std::size_t>(rows), 1.0);
  const std::vector<double> upper(static_cast<std::size_t>(rows), COIN_DBL_MAX);
  const CoinBigIndex start = 0;
  lp_->loadProblem(0, rows, &start, nullptr, nullptr, nullptr, nullptr, nullptr, lower.data(),
                   upper.data());
  // A solve and round may take so many simplex iterations, so that one
  // subproblem cannot hold up the search (a warm solve takes tens to
  // hundreds).
  lp_->setMaximumIterations(
      std::max(advanced.lp_min_iterations, advanced.lp_iterations_per_row * rows));
  const StopHandler handler(&stop_);
  lp_->passInEventHandler(&handler);
}

LpRelaxation::~LpRelaxation() = default;

// Adds the core columns `cols` (outside the working set) to it, bounded
// at 0 until a node opens them.
void LpRelaxation::AddColumns(const std::vector<int>& cols) {
  if (cols.empty()) return;
  const LineLists& rows_of = core_.matrix.cols;
  std::vector<CoinBigIndex> starts{0};
  std::vector<int> rows;
  std::vector<double> costs, bounds(cols.size(), 0.0);
  for (int col : cols) {
    rows.insert(rows.end(), rows_of.begin(col), rows_of.end(col));
    starts.push_back(static_cast<CoinBigIndex>(rows.size()));
    costs.push_back(static_cast<double>(core_.costs[col]));
  }
  const std::vector<double> ones(rows.size(), 1.0);
  lp_->addColumns(static_cast<int>(cols.size()), bounds.data(), bounds.data(), costs.data(),
                  starts.data(), rows.data(), ones.data());
  for (int col : cols) {
    lp_col_[col] = static_cast<int>(core_col_of_.size());
    core_col_of_.push_back(col);
    last_used_.push_back(solves_);
    sub_of_lp_.push_back(-1);
  }
}

// The working set column of core column `col`, added when it has none.
int LpRelaxation::WorkingColumn(int col) {
  if (lp_col_[col] < 0) AddColumns({col});
  return lp_col_[col];
}

// Gives the node's columns their bounds: those decided to 1 are fixed at
// 1, its free columns in the working set bounded by 1, and what the last
// node had is put back at 0.
void LpRelaxation::Bound(const std::vector<CoreCol>& taken, const DualProblem& problem,
                         const CoreCol* col_id, const unsigned char* excluded) {
  for (int k : open_cols_) lp_->setColumnBounds(k, 0.0, 0.0);
  open_cols_.clear();
  sub_of_lp_.assign(core_col_of_.size(), -1);
  for (CoreCol taken_col : taken) {
    const int col = taken_col.value();
    const int k = WorkingColumn(col);
    lp_->setColumnBounds(k, 1.0, 1.0);
    open_cols_.push_back(k);
  }
  for (int j = 0; j < problem.num_cols; j++) {
    const int k = lp_col_[col_id[j].value()];
    if (k < 0 || excluded[j]) continue;
    sub_of_lp_[k] = j;
    lp_->setColumnBounds(k, 0.0, 1.0);
    open_cols_.push_back(k);
  }
}

// Gives each row of `problem` with fewer than lp_columns_per_row free columns
// in the working set its free columns of smallest reduced cost `rc`, up
// to that many: then the working set covers every row, and the
// relaxation over it is feasible.
void LpRelaxation::EnsureRowsCovered(const DualProblem& problem, const CoreCol* col_id,
                                     const unsigned char* excluded, const double* rc) {
  std::vector<int> added;
  std::vector<unsigned char> chosen(static_cast<std::size_t>(problem.num_cols), 0);
  for (int i = 0; i < problem.num_rows; i++) {
    int open = 0;
    candidates_.clear();
    for (std::size_t e = problem.row_start[i]; e < problem.row_start[i + 1]; e++) {
      const int j = problem.row_cols[e];
      if (excluded[j]) continue;
      if (lp_col_[col_id[j].value()] >= 0 || chosen[j]) {
        open++;
      } else {
        candidates_.push_back({rc[j], j});
      }
    }
    const int wanted =
        std::min(advanced_.lp_columns_per_row - open, static_cast<int>(candidates_.size()));
    if (wanted <= 0) continue;
    std::partial_sort(candidates_.begin(), candidates_.begin() + wanted, candidates_.end());
    for (int t = 0; t < wanted; t++) {
      chosen[candidates_[t].second] = 1;
      added.push_back(candidates_[t].second);
    }
  }
  Open(added, col_id);
}

// Adds the sub columns `sub_cols` (free, outside the working set) to it,
// bounded by 1.
void LpRelaxation::Open(const std::vector<int>& sub_cols, const CoreCol* col_id) {
  std::vector<int> cols;
  for (int j : sub_cols) cols.push_back(col_id[j].value());
  AddColumns(cols);
  for (int j : sub_cols) {
    const int k = lp_col_[col_id[j].value()];
    sub_of_lp_[k] = j;
    lp_->setColumnBounds(k, 0.0, 1.0);
    open_cols_.push_back(k);
  }
}

// Prices the free columns outside the working set at the duals of the
// last solve and adds the most negative (up to a column per row). False
// when none is negative: the working set's optimum is the subproblem's.
bool LpRelaxation::PriceOut(const DualProblem& problem, const CoreRow* row_id, const CoreCol* col_id,
                            const unsigned char* excluded) {
  const double* dual = lp_->dualRowSolution();
  candidates_.clear();
  for (int j = 0; j < problem.num_cols; j++) {
    if (excluded[j] || lp_col_[col_id[j].value()] >= 0) continue;
    double reduced = problem.cost[j];
    for (std::size_t e = problem.col_start[j]; e < problem.col_start[j + 1]; e++) {
      reduced -= dual[row_id[problem.col_rows[e]].value()];
    }
    if (reduced < -advanced_.lp_pricing_tolerance) candidates_.push_back({reduced, j});
  }
  if (candidates_.empty()) return false;
  const std::size_t wanted =
      std::min(candidates_.size(), static_cast<std::size_t>(std::max(problem.num_rows, 1)));
  std::partial_sort(candidates_.begin(), candidates_.begin() + wanted, candidates_.end());
  std::vector<int> added;
  for (std::size_t t = 0; t < wanted; t++) added.push_back(candidates_[t].second);
  Open(added, col_id);
  return true;
}

// Thins a working set grown past its limit: its nonbasic columns that no
// recent solution took leave it (a basic column stays, so the basis
// does). Between solves, with no subproblem active.
void LpRelaxation::DropStaleColumns() {
  const int count = static_cast<int>(core_col_of_.size());
  if (count <= static_cast<long long>(advanced_.lp_working_per_row) * core_.num_rows()) return;
  std::vector<int> stale;
  for (int k = 0; k < count; k++) {
    if (lp_->getColumnStatus(k) != ClpSimplex::basic &&
        last_used_[k] + advanced_.lp_stale_solves < solves_) {
      stale.push_back(k);
    }
  }
  if (stale.empty()) return;
  for (int k : open_cols_) lp_->setColumnBounds(k, 0.0, 0.0);
  open_cols_.clear();
  lp_->deleteColumns(static_cast<int>(stale.size()), stale.data());
  std::size_t next = 0, kept = 0;
  for (int k = 0; k < count; k++) {
    if (next < stale.size() && stale[next] == k) {
      lp_col_[core_col_of_[k]] = -1;
      next++;
      continue;
    }
    lp_col_[core_col_of_[k]] = static_cast<int>(kept);
    core_col_of_[kept] = core_col_of_[k];
    last_used_[kept] = last_used_[k];
    kept++;
  }
  core_col_of_.resize(kept);
  last_used_.resize(kept);
}

bool LpRelaxation::Solve(const std::vector<CoreCol>& taken, const DualProblem& problem,
                         const CoreRow* row_id, const CoreCol* col_id, const unsigned char* excluded,
                         const double* rc, double* y, double* x, StopToken* stop) {
  DropStaleColumns();
  Bound(taken, problem, col_id, excluded);
  EnsureRowsCovered(problem, col_id, excluded, rc);
  // Asked during the solve; the trials, bounded by their iterations, do
  // not ask.
  struct Asking {
    StopToken** stop;
    ~Asking() { *stop = nullptr; }
  } asking{&stop_};
  stop_ = stop;
  // The first round starts from the last basis with new bounds: a basis
  // the dual simplex can start from. The columns priced in leave the
  // basis primal feasible, so the next rounds take the primal simplex,
  // which takes far fewer iterations there than the dual one.
  for (int round = 0;; round++) {
    if (round == 0) {
      lp_->dual();
    } else {
      lp_->primal();
    }
    iterations_ += lp_->numberIterations();
    if (lp_->status() != 0) return false;
    if (round + 1 >= advanced_.lp_pricing_rounds || !PriceOut(problem, row_id, col_id, excluded)) {
      break;
    }
    if (stop != nullptr && stop->Stopped()) return false;
  }
  solves_++;
  const unsigned char* status = lp_->statusArray();
  solved_status_.assign(status, status + lp_->numberColumns() + lp_->numberRows());
  solved_objective_ = lp_->objectiveValue();
  const double* dual = lp_->dualRowSolution();
  for (int i = 0; i < problem.num_rows; i++) y[i] = std::max(0.0, dual[row_id[i].value()]);
  const double* primal = lp_->primalColumnSolution();
  std::fill(x, x + problem.num_cols, 0.0);
  for (std::size_t k = 0; k < sub_of_lp_.size(); k++) {
    const int j = sub_of_lp_[k];
    if (j < 0) continue;
    x[j] = primal[k];
    if (primal[k] > 0.0) last_used_[k] = solves_;
  }
  return true;
}

double LpRelaxation::TrialGain(CoreCol col, double value, int iterations) {
  const int k = lp_col_[col.value()];
  assert(k >= 0 && solved_status_.size() ==
                       static_cast<std::size_t>(lp_->numberColumns() + lp_->numberRows()));
  const double lower = lp_->columnLower()[k];
  const double upper = lp_->columnUpper()[k];
  const int iteration_limit = lp_->maximumIterations();
  lp_->setColumnBounds(k, value, value);
  lp_->setMaximumIterations(iterations);
  lp_->dual();
  trial_iterations_ += lp_->numberIterations();
  const double gain =
      lp_->status() == 1 ? HUGE_VAL : lp_->objectiveValue() - solved_objective_;
  lp_->setMaximumIterations(iteration_limit);
  lp_->setColumnBounds(k, lower, upper);
  std::copy(solved_status_.begin(), solved_status_.end(), lp_->statusArray());
  return gain;
}

}  // namespace covsolve::internal
