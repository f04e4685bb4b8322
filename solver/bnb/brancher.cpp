#include "bnb/brancher.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace covsolve::internal {

namespace {

// Reliability branching on a node's LP solution x. Each free fractional
// sub column is scored by the product of its sons' expected gains (its
// pseudo-costs times how far each son moves its value), and the columns
// are taken best first: one tried fewer than reliable_trials times gets
// short LP trials of its two sons instead (strong branching, from the
// node's basis), whose gains replace its estimate and teach its
// pseudo-costs. The trials end once trial_lookahead of them in a row found
// no better column, or once they have used more dual iterations than
// trial_share of the nodes' own solves (and trial_allowance besides), so
// that they never take more than a share of the search. A column with a
// son whose trial has no solution (over the working set; most likely none
// at all) is taken at once: that son is pruned. -1 when every free
// column's value is whole. A son counts a gain of at least least_gain, so
// that a son that gains nothing does not make every product 0.

// The free sub column whose LP value x is nearest one half, or -1 when
// every free column's value is whole.
int MostFractional(const std::vector<unsigned char>& fixed_now, const double* x,
                   const std::vector<double>& rc, const Advanced& advanced) {
  int best = -1;
  double nearest = 0.5 - advanced.whole_tolerance;  // distance from one half
  for (std::size_t j = 0; j < fixed_now.size(); j++) {
    if (fixed_now[j]) continue;
    const double distance = std::fabs(x[j] - 0.5);
    if (distance < nearest || (best >= 0 && distance == nearest && rc[j] < rc[best])) {
      best = static_cast<int>(j);
      nearest = distance;
    }
  }
  return best;
}

double Score(double down, double up, const Advanced& advanced) {
  return std::max(down, advanced.least_gain) * std::max(up, advanced.least_gain);
}

int ReliabilityBranch(const Subproblem& sub, const std::vector<unsigned char>& fixed_now,
                      const double* x, LpRelaxation* lp, PseudoCosts* costs,
                      const Advanced& advanced) {
  const double whole = advanced.whole_tolerance;
  std::vector<std::pair<double, int>> order;  // estimated score, sub column
  for (std::size_t j = 0; j < fixed_now.size(); j++) {
    if (fixed_now[j] || x[j] < whole || x[j] > 1.0 - whole) continue;
    const int col = sub.col_id[j];
    order.push_back({Score(costs->Estimate(col, false) * x[j],
                           costs->Estimate(col, true) * (1.0 - x[j]), advanced),
                     static_cast<int>(j)});
  }
  if (order.empty()) return -1;
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                     return a.first > b.first;
                   });
  int best = -1;
  double best_score = -1.0;
  int unchanged = 0;  // trials in a row that found no better column
  for (const std::pair<double, int>& candidate : order) {
    const int j = candidate.second;
    const int col = sub.col_id[j];
    double score = candidate.first;
    bool last = false;  // the others score no more than this one's estimate
    if (costs->Trials(col) < advanced.reliable_trials) {
      if (unchanged >= advanced.trial_lookahead ||
          lp->trial_iterations() >
              advanced.trial_share * lp->iterations() + advanced.trial_allowance) {
        last = true;
      } else {
        const double down = lp->TrialGain(col, 0.0, advanced.trial_iterations);
        const double up = lp->TrialGain(col, 1.0, advanced.trial_iterations);
        if (down == HUGE_VAL || up == HUGE_VAL) return j;
        costs->Record(col, false, std::max(down, 0.0) / x[j]);
        costs->Record(col, true, std::max(up, 0.0) / (1.0 - x[j]));
        score = Score(down, up, advanced);
        unchanged++;
      }
    }
    if (score > best_score) {
      best = j;
      best_score = score;
      unchanged = 0;
    }
    if (last) break;
  }
  return best;
}

}  // namespace

int BranchColumn(const NodeState& node, const std::vector<double>& rc, const LpBranching& lp,
                 std::size_t fixed_from, const Advanced& advanced) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> fixed_now(sub.col_id.size(), 0);
  for (std::size_t j = 0; j < sub.col_id.size(); j++) fixed_now[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = node.SubColumn(decided[t].column);
    if (j >= 0) fixed_now[j] = 1;
  }
  if (lp.x != nullptr) {
    const int fractional =
        lp.trials != nullptr
            ? ReliabilityBranch(sub, fixed_now, lp.x, lp.trials, lp.pseudo_costs, advanced)
            : MostFractional(fixed_now, lp.x, rc, advanced);
    if (fractional >= 0) return sub.col_id[fractional];
  }
  int best_row = -1;
  int fewest = 0;
  for (int i = 0; i < sub.num_rows(); i++) {
    int free_cols = 0;
    for (const int* j = sub.rows.begin(i); j != sub.rows.end(i); ++j) free_cols += fixed_now[*j] == 0;
    if (free_cols > 0 && (best_row < 0 || free_cols < fewest)) {
      best_row = i;
      fewest = free_cols;
    }
  }
  if (best_row < 0) return -1;
  int best = -1;
  for (const int* j = sub.rows.begin(best_row); j != sub.rows.end(best_row); ++j) {
    if (fixed_now[*j] == 0 && (best < 0 || rc[*j] < rc[best])) best = *j;
  }
  return sub.col_id[best];
}

Brancher::Brancher(const CoverInstance& core, const Advanced& advanced)
    : core_(core), advanced_(advanced), symmetry_(advanced) {}

// The orbit of core column `column` under the symmetries of the node in
// `node` (its subproblem less what its fixing from `fixed_from` on
// decided), in core columns; empty when it holds the column alone.
// *symmetric says whether the node's sons are to look for symmetry: the
// subproblem had some, and finding it was not costly (below a node whose
// search was costly it would cost more than the sons it could spare).
std::vector<int> Brancher::Orbit(const NodeState& node, std::size_t fixed_from, int column,
                                 bool* symmetric, StopToken* stop) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> excluded(sub.col_id.size(), 0);
  std::vector<unsigned char> covered(sub.row_id.size(), 0);
  for (int j = 0; j < sub.num_cols(); j++) excluded[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = node.SubColumn(decided[t].column);
    if (j < 0) continue;
    excluded[j] = 1;
    if (!decided[t].taken) continue;
    for (const int* row = sub.cols.begin(j); row != sub.cols.end(j); ++row) covered[*row] = 1;
  }
  symmetry_.Compute(sub, excluded, covered, stop);
  *symmetric = symmetry_.Moves() && !symmetry_.Costly();
  std::vector<int> orbit;
  if (!symmetry_.Moves()) return orbit;
  for (int j : symmetry_.Orbit(node.SubColumn(column))) orbit.push_back(sub.col_id[j]);
  if (orbit.size() == 1) orbit.clear();
  return orbit;
}

Branching Brancher::Choose(const NodeState& node, const std::vector<double>& rc,
                           const std::vector<double>& lp_x, LpRelaxation* lp, bool trials,
                           std::size_t fixed_from, bool look_for_symmetry, StopToken* stop) {
  LpBranching with{lp_x.empty() ? nullptr : lp_x.data()};
  if (with.x != nullptr && trials) {
    if (pseudo_costs_ == nullptr) pseudo_costs_ = std::make_unique<PseudoCosts>(core_.num_cols());
    with.trials = lp;
    with.pseudo_costs = pseudo_costs_.get();
  }
  Branching branching;
  branching.column = BranchColumn(node, rc, with, fixed_from, advanced_);
  if (branching.column >= 0 && look_for_symmetry) {
    branching.orbit = Orbit(node, fixed_from, branching.column, &branching.symmetric, stop);
  }
  return branching;
}

}  // namespace covsolve::internal
