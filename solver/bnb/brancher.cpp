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

// Per sub column: fixed (dropped, or decided by the node's fixing), so
// not to branch on.
using Fixed = IndexedVector<SubCol, unsigned char>;

// The free sub column whose LP value x is nearest one half, or none when
// every free column's value is whole.
SubCol MostFractional(const Fixed& fixed_now, const double* x,
                      const IndexedVector<SubCol, double>& rc, const Advanced& advanced) {
  SubCol best;
  double nearest = 0.5 - advanced.whole_tolerance;  // distance from one half
  for (SubCol j : fixed_now.keys()) {
    if (fixed_now[j]) continue;
    const double distance = std::fabs(x[j.value()] - 0.5);
    if (distance < nearest || (best.valid() && distance == nearest && rc[j] < rc[best])) {
      best = j;
      nearest = distance;
    }
  }
  return best;
}

double Score(double down, double up, const Advanced& advanced) {
  return std::max(down, advanced.least_gain) * std::max(up, advanced.least_gain);
}

SubCol ReliabilityBranch(const Subproblem& sub, const Fixed& fixed_now, const double* x,
                         LpRelaxation* lp, PseudoCosts* costs, const Advanced& advanced) {
  const double whole = advanced.whole_tolerance;
  std::vector<std::pair<double, SubCol>> order;  // estimated score, sub column
  for (SubCol j : fixed_now.keys()) {
    const double value = x[j.value()];
    if (fixed_now[j] || value < whole || value > 1.0 - whole) continue;
    const int col = sub.col_id[j].value();
    order.push_back({Score(costs->Estimate(col, false) * value,
                           costs->Estimate(col, true) * (1.0 - value), advanced),
                     j});
  }
  if (order.empty()) return SubCol();
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<double, SubCol>& a, const std::pair<double, SubCol>& b) {
                     return a.first > b.first;
                   });
  SubCol best;
  double best_score = -1.0;
  int unchanged = 0;  // trials in a row that found no better column
  for (const std::pair<double, SubCol>& candidate : order) {
    const SubCol j = candidate.second;
    const double value = x[j.value()];
    const int col = sub.col_id[j].value();
    double score = candidate.first;
    bool last = false;  // the others score no more than this one's estimate
    if (costs->Trials(col) < advanced.reliable_trials) {
      if (unchanged >= advanced.trial_lookahead ||
          lp->trial_iterations() >
              advanced.trial_share * lp->iterations() + advanced.trial_allowance) {
        last = true;
      } else {
        const double down = lp->TrialGain(CoreCol(col), 0.0, advanced.trial_iterations);
        const double up = lp->TrialGain(CoreCol(col), 1.0, advanced.trial_iterations);
        if (down == HUGE_VAL || up == HUGE_VAL) return j;
        costs->Record(col, false, std::max(down, 0.0) / value);
        costs->Record(col, true, std::max(up, 0.0) / (1.0 - value));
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

CoreCol BranchColumn(const NodeState& node, const IndexedVector<SubCol, double>& rc,
                     const LpBranching& lp, std::size_t fixed_from, const Advanced& advanced) {
  const Subproblem& sub = node.sub();
  Fixed fixed_now(sub.col_id.size(), 0);
  for (SubCol j : sub.Cols()) fixed_now[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const SubCol j = node.SubColumn(decided[t].col());
    if (j.valid()) fixed_now[j] = 1;
  }
  if (lp.x != nullptr) {
    const SubCol fractional =
        lp.trials != nullptr
            ? ReliabilityBranch(sub, fixed_now, lp.x, lp.trials, lp.pseudo_costs, advanced)
            : MostFractional(fixed_now, lp.x, rc, advanced);
    if (fractional.valid()) return sub.col_id[fractional];
  }
  SubRow best_row;
  int fewest = 0;
  for (SubRow i : sub.Rows()) {
    int free_cols = 0;
    for (const int* j = sub.begin(i); j != sub.end(i); ++j) free_cols += fixed_now[SubCol(*j)] == 0;
    if (free_cols > 0 && (!best_row.valid() || free_cols < fewest)) {
      best_row = i;
      fewest = free_cols;
    }
  }
  if (!best_row.valid()) return CoreCol();
  SubCol best;
  for (const int* entry = sub.begin(best_row); entry != sub.end(best_row); ++entry) {
    const SubCol j(*entry);
    if (fixed_now[j] == 0 && (!best.valid() || rc[j] < rc[best])) best = j;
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
std::vector<CoreCol> Brancher::Orbit(const NodeState& node, std::size_t fixed_from,
                                     CoreCol column, bool* symmetric, StopToken* stop) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> excluded(sub.col_id.size(), 0);  // per sub column
  std::vector<unsigned char> covered(sub.row_id.size(), 0);   // per sub row
  for (SubCol j : sub.Cols()) excluded[j.value()] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const SubCol j = node.SubColumn(decided[t].col());
    if (!j.valid()) continue;
    excluded[j.value()] = 1;
    if (!decided[t].taken) continue;
    for (const int* row = sub.begin(j); row != sub.end(j); ++row) covered[*row] = 1;
  }
  symmetry_.Compute(sub, excluded, covered, stop);
  *symmetric = symmetry_.Moves() && !symmetry_.Costly();
  std::vector<CoreCol> orbit;
  if (!symmetry_.Moves()) return orbit;
  for (int j : symmetry_.Orbit(node.SubColumn(column).value())) {
    orbit.push_back(sub.col_id[SubCol(j)]);
  }
  if (orbit.size() == 1) orbit.clear();
  return orbit;
}

Branching Brancher::Choose(const NodeState& node, const IndexedVector<SubCol, double>& rc,
                           const IndexedVector<SubCol, double>& lp_x, LpRelaxation* lp,
                           bool trials,
                           std::size_t fixed_from, bool look_for_symmetry, StopToken* stop) {
  LpBranching with{lp_x.empty() ? nullptr : lp_x.data()};
  if (with.x != nullptr && trials) {
    if (pseudo_costs_ == nullptr) pseudo_costs_ = std::make_unique<PseudoCosts>(core_.num_cols());
    with.trials = lp;
    with.pseudo_costs = pseudo_costs_.get();
  }
  Branching branching;
  branching.column = BranchColumn(node, rc, with, fixed_from, advanced_);
  if (branching.column.valid() && look_for_symmetry) {
    branching.orbit = Orbit(node, fixed_from, branching.column, &branching.symmetric, stop);
  }
  return branching;
}

}  // namespace covsolve::internal
