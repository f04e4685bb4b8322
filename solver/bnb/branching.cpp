#include "bnb/branching.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace covsolve {

namespace {

// A value within this of 0 or 1 counts as whole.
constexpr double kWholeTolerance = 1e-6;

// Strong branching: the free fractional sub columns whose LP value x is
// nearest one half (the smaller reduced cost first among equals), at most
// kStrongCandidates of them, each scored by the product of its two sons'
// LP gains from short trials; the best scored, or -1 when every free
// column's value is whole. On instances made of 60 to 80 % of rail507's
// rows, four candidates of 100 iterations each proved six in 2.4 to
// 29.2 s where the column nearest one half alone proved three in 30 s (and
// the others 1.5 to 3 times faster); eight candidates bounded fewer nodes
// a second for no fewer nodes.
constexpr int kStrongCandidates = 4;
constexpr int kTrialIterations = 100;
// The least gain a son counts with, so that a son that gains nothing does
// not make every product 0.
constexpr double kLeastGain = 1e-6;

int StrongBranch(const Subproblem& sub, const std::vector<unsigned char>& fixed_now,
                 const double* x, const std::vector<double>& rc, LpRelaxation* lp) {
  std::vector<std::pair<double, int>> nearest;  // distance from one half, sub column
  for (std::size_t j = 0; j < fixed_now.size(); j++) {
    if (fixed_now[j] || x[j] < kWholeTolerance || x[j] > 1.0 - kWholeTolerance) continue;
    nearest.push_back({std::fabs(x[j] - 0.5), static_cast<int>(j)});
  }
  const std::size_t count = std::min(nearest.size(), static_cast<std::size_t>(kStrongCandidates));
  std::partial_sort(nearest.begin(), nearest.begin() + count, nearest.end(),
                    [&rc](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                      if (a.first != b.first) return a.first < b.first;
                      if (rc[a.second] != rc[b.second]) return rc[a.second] < rc[b.second];
                      return a.second < b.second;
                    });
  int best = -1;
  double best_score = -1.0;
  for (std::size_t t = 0; t < count; t++) {
    const int col = sub.col_id[nearest[t].second];
    const double left_out = std::max(lp->TrialGain(col, 0.0, kTrialIterations), kLeastGain);
    const double taken = std::max(lp->TrialGain(col, 1.0, kTrialIterations), kLeastGain);
    if (left_out * taken > best_score) {
      best_score = left_out * taken;
      best = nearest[t].second;
    }
  }
  return best;
}

}  // namespace

int BranchColumn(const NodeState& node, const std::vector<double>& rc, const double* x,
                 LpRelaxation* lp, std::size_t fixed_from) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> fixed_now(sub.col_id.size(), 0);
  for (std::size_t j = 0; j < sub.col_id.size(); j++) fixed_now[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = node.SubColumn(decided[t].column);
    if (j >= 0) fixed_now[j] = 1;
  }
  if (x != nullptr) {
    const int fractional = StrongBranch(sub, fixed_now, x, rc, lp);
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

}  // namespace covsolve
