#include "bnb/branching.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace covsolve::internal {

namespace {

// A value within this of 0 or 1 counts as whole.
constexpr double kWholeTolerance = 1e-6;

// Reliability branching on a node's LP solution x. Each free fractional
// sub column is scored by the product of its sons' expected gains (its
// pseudo-costs times how far each son moves its value), and the columns
// are taken best first: one tried fewer than kReliableTrials times gets
// short LP trials of its two sons instead (strong branching, from the
// node's basis), whose gains replace its estimate and teach its
// pseudo-costs. The trials end once kLookahead of them in a row found no
// better column, or once they have used more dual iterations than
// kTrialShare of the nodes' own solves (and kTrialAllowance besides), so
// that they never take more than a share of the search. A column with a
// son whose trial has no solution (over the working set; most likely none
// at all) is taken at once: that son is pruned. -1 when every free
// column's value is whole. With four trials after the last better column,
// they proved two more of the instances made of rail507's rows in 30 s.
constexpr int kTrialIterations = 100;
constexpr int kReliableTrials = 1;
constexpr int kLookahead = 4;
constexpr double kTrialShare = 0.5;
constexpr long long kTrialAllowance = 20000;
// The least gain a son counts with, so that a son that gains nothing does
// not make every product 0.
constexpr double kLeastGain = 1e-6;

// The free sub column whose LP value x is nearest one half, or -1 when
// every free column's value is whole.
int MostFractional(const std::vector<unsigned char>& fixed_now, const double* x,
                   const std::vector<double>& rc) {
  int best = -1;
  double nearest = 0.5 - kWholeTolerance;  // distance from one half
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

double Score(double down, double up) {
  return std::max(down, kLeastGain) * std::max(up, kLeastGain);
}

int ReliabilityBranch(const Subproblem& sub, const std::vector<unsigned char>& fixed_now,
                      const double* x, LpRelaxation* lp, PseudoCosts* costs) {
  std::vector<std::pair<double, int>> order;  // estimated score, sub column
  for (std::size_t j = 0; j < fixed_now.size(); j++) {
    if (fixed_now[j] || x[j] < kWholeTolerance || x[j] > 1.0 - kWholeTolerance) continue;
    const int col = sub.col_id[j];
    order.push_back({Score(costs->Estimate(col, false) * x[j],
                           costs->Estimate(col, true) * (1.0 - x[j])),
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
    if (costs->Trials(col) < kReliableTrials) {
      if (unchanged >= kLookahead ||
          lp->trial_iterations() > kTrialShare * lp->iterations() + kTrialAllowance) {
        last = true;
      } else {
        const double down = lp->TrialGain(col, 0.0, kTrialIterations);
        const double up = lp->TrialGain(col, 1.0, kTrialIterations);
        if (down == HUGE_VAL || up == HUGE_VAL) return j;
        costs->Record(col, false, std::max(down, 0.0) / x[j]);
        costs->Record(col, true, std::max(up, 0.0) / (1.0 - x[j]));
        score = Score(down, up);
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
                 std::size_t fixed_from) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> fixed_now(sub.col_id.size(), 0);
  for (std::size_t j = 0; j < sub.col_id.size(); j++) fixed_now[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = node.SubColumn(decided[t].column);
    if (j >= 0) fixed_now[j] = 1;
  }
  if (lp.x != nullptr) {
    const int fractional = lp.trials != nullptr
                               ? ReliabilityBranch(sub, fixed_now, lp.x, lp.trials, lp.pseudo_costs)
                               : MostFractional(fixed_now, lp.x, rc);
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

}  // namespace covsolve::internal
