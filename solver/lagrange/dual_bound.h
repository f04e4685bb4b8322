#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

#include "problem/stop_token.h"

// Lagrangian lower bounds in double precision. The
// covering rows of a subproblem are relaxed with multipliers u >= 0:
//
//   L(u) = fixed_cost + sum of u over the rows + sum over the columns of
//          min(0, rc(j)),   rc(j) = cost(j) - sum of u over j's rows,
//
// a lower bound on every cover of the subproblem. Subgradient steps move u
// toward a target (the best cover known) to raise L.
//
// Rounding. The computed L(u) may lie above the true one, for two reasons:
//  - each rc(j) is the cost less the sum of the multipliers of j's rows
//    (added in any order); with eps = 2^-53, the unit roundoff, the
//    computed rc(j) lies within delta(j) = rows(j) * eps * (|cost(j)| +
//    that sum) of the true one, to first order. A column whose computed
//    rc(j) is below delta(j) may truly be negative (or more negative than
//    computed): its term can be too high by up to delta(j);
//  - L is then a sum of N terms (the fixed cost, the multipliers and the
//    negative rc(j)), which errs by at most N * eps times the sum of their
//    magnitudes.
// Every evaluation computes `margin` as twice the sum of both bounds, so
// the true L(u) is at least value - margin, and every decision that relies
// on the bound (pruning, fixing, optimality) uses value - margin. On the
// OR-Library instances the margin is about 1e-10; it grows with the costs'
// size and with the number of columns whose reduced cost is near 0.
// With whole-number costs a subproblem whose bound exceeds the incumbent's
// cost minus 1 by more than the margin holds no cheaper cover.

namespace covsolve::internal {

// A subproblem in compact form: rows 0 .. num_rows - 1, columns 0 .. num_cols - 1,
// each column's rows and each row's columns ascending.
struct DualProblem {
  int num_rows;
  int num_cols;
  const double* cost;
  const std::size_t* col_start;  // rows of column j: col_rows[col_start[j] .. col_start[j + 1])
  const int* col_rows;
  const std::size_t* row_start;  // columns of row i: row_cols[row_start[i] .. row_start[i + 1])
  const int* row_cols;
  double fixed_cost;   // cost of the columns outside, decided to 1
  int longest_column;  // most rows in one column
};

struct DualSettings {
  int max_iterations;
  double step_factor;      // f of the step f * (target - L) / |g|^2, at the start
  double min_step_factor;  // the run ends once f falls below this
  int stall_limit;         // iterations without a better bound before f is halved
  // Read anew at each evaluation, so that a better cover found during the
  // run (by the listener, or by another thread of the search) takes effect
  // at once:
  const std::atomic<double>* cutoff;  // a bound above this (by more than the margin) ends the run
  const std::atomic<double>* target;  // the value the steps aim at: the best cover known
  // Pricing: with priced_per_row > 0 the steps see only a pricing set of
  // the columns, for each row its priced_per_row columns of smallest reduced cost
  // (lagrange/pricing_set.h), and every pricing_interval steps all columns
  // are priced again at the multipliers reached: that full evaluation is
  // the only one taken as a bound. 0: every step sees every column.
  int priced_per_row = 0;
  int pricing_interval = 0;
  // Asked every few steps; once it holds, the run ends with `stopped`.
  // Null: never.
  StopToken* stop = nullptr;
  // Pausing: DualRun::Next returns at each better bound.
  bool pause_on_better = false;
  // Giving up: with give_up_window > 0, every so many steps the run looks
  // at how far its bound rose over the last window; when even that pace,
  // kept up over all the steps left, would not take the bound past the
  // cutoff, the run ends: its node will be branched on whatever its bound,
  // and the steps are better spent on its sons.
  int give_up_window = 0;
};

struct DualOutcome {
  double bound;     // the best L(u) of the run
  double margin;    // its rounding margin: the true L(u) >= bound - margin
  bool cut_off;     // bound - margin > cutoff
  // The Lagrangian solution at the best u (the columns with rc < 0) covers
  // every row: a cover whose cost is the true L(u), optimal for the
  // subproblem. Its computed cost may differ from `bound` by the margin.
  bool exact;
  bool stopped;     // settings.stop held
};

// Scratch sized for the largest subproblem a search will bound.
struct DualWorkspace {
  DualWorkspace(int rows, int cols);
  std::vector<double> reduced_cost;  // per column, at the current u
  std::vector<double> subgradient;   // per row
  std::vector<double> best;          // per row: the multipliers of the best bound so far
  std::vector<int> cover;            // per row: how many Lagrangian columns cover it
  // The pricing set, when the run has one: its columns (in the problem's
  // numbering), their costs and rows, and the reduced costs at the current
  // u. They grow as a run needs them.
  std::vector<int> pricing_cols;
  std::vector<double> pricing_cost;
  std::vector<std::size_t> pricing_start;
  std::vector<int> pricing_rows;
  std::vector<double> pricing_reduced_cost;
  std::vector<int> pricing_mark;  // per column: the set's build that took it
  int pricing_builds = 0;
  std::vector<std::size_t> pricing_row_start;  // the set's rows' columns (the set's numbering)
  std::vector<int> pricing_row_cols;
  std::vector<double> pricing_top;  // per row, the reduced costs of its cheapest columns so far
  std::vector<int> pricing_top_cols;
  // The reduced cost below which the set's next build first offers
  // columns (lagrange/pricing_set.cpp), from the last build; any value
  // gives the same set.
  double pricing_cut = HUGE_VAL;
  std::vector<double> pricing_dearest;  // per row: its dearest kept column's reduced cost
};

// The pricing set of a run, as a problem of its own: a problem of the
// same rows over the set's columns (row lists included), the set's
// columns in the problem's numbering, and their reduced costs.
struct PricingSet {
  DualProblem problem;
  const int* cols;
  const double* reduced_cost;
};

// A subgradient run from the multipliers `u` (num_rows of them, all >= 0),
// stepped by its caller: Next() runs on to the next better bound, where it
// returns when the settings ask it to pause there (so that the caller can
// build a cover from those multipliers before the run goes on, aiming at
// it), and to the run's end. At the end `u` holds the multipliers of the
// best bound and `reduced_cost` (num_cols entries) the reduced costs at
// them. The arrays, the workspace and the settings' atomics are the
// caller's, and must outlive the run.
class DualRun {
 public:
  DualRun(const DualProblem& problem, const DualSettings& settings, double* u,
          double* reduced_cost, DualWorkspace* workspace);
  DualRun(const DualRun&) = delete;
  DualRun& operator=(const DualRun&) = delete;

  enum class Event {
    kBetter,  // the bound has risen: better_u() and the rest show the point
    kEnded,   // the run is over: outcome() holds
  };
  Event Next();

  // At kBetter: the multipliers, their reduced costs (per column) and,
  // when the run steps over a pricing set, that set (whose columns
  // cover every row: a cover can be built from it alone); null otherwise.
  const double* better_u() const { return u_; }
  const double* better_reduced_cost() const { return rc_; }
  const PricingSet* better_pricing_set() const { return better_set_; }
  const DualOutcome& outcome() const { return outcome_; }

 private:
  enum class Phase { kRunning, kAfterBetter, kAfterPricedBetter, kAfterLastBetter, kEnded };
  enum class Flow { kContinue, kPause, kEnd };
  bool Goes();
  bool TakeIfBetter();
  Flow Iteration();
  Flow AfterBetter();
  Flow Moves();
  void Price();
  Flow PricedIteration();
  bool EndsAfterPricing(bool better);
  Flow PricedRest();
  void CutOffByLast();
  Event Finish();

  const DualProblem problem_;
  const DualSettings settings_;
  const bool priced_;  // the steps go over a pricing set
  double* const u_;
  double* const reduced_cost_;  // the caller's, filled at the end
  double* const rc_;            // the workspace's, at the current u
  double* const best_u_;
  DualWorkspace* const workspace_;
  Phase phase_ = Phase::kRunning;
  DualOutcome outcome_{};
  int iteration_ = 0;
  double factor_;
  int stall_ = 0;
  double window_start_ = -HUGE_VAL;
  // The evaluation at hand: L(u), its margin, the squared norm of its
  // subgradient, and whether its Lagrangian solution covers every row.
  double value_ = 0.0;
  double margin_ = 0.0;
  double norm_ = 0.0;
  bool exact_ = false;
  // With a pricing set: the set, as the steps see it and as kBetter shows
  // it, the best value on it, and whether u has moved since the last
  // pricing.
  DualProblem pricing_problem_{};
  PricingSet seen_{};
  const PricingSet* better_set_ = nullptr;
  double best_priced_value_ = -HUGE_VAL;
  bool priced_last_ = false;
};

// The whole run at once, without pauses.
void RunDual(const DualProblem& problem, const DualSettings& settings, double* u,
             double* reduced_cost, DualWorkspace* workspace, DualOutcome* outcome);

// L(u) and its margin for the given multipliers, with the reduced costs.
double EvaluateDual(const DualProblem& problem, const double* u, double* reduced_cost,
                    double* margin);

// True when a bound of `bound` (true value at least bound - margin) proves
// that no cover under it costs less than `incumbent`, every cost being a
// whole number: a cheaper cover would cost at most incumbent - 1.
inline bool CannotImprove(double bound, double margin, double incumbent) {
  return bound - margin > incumbent - 1.0;
}

}  // namespace covsolve::internal
