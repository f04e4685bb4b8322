#include "bnb/branching.h"

#include <cmath>

namespace covsolve {

namespace {

// A value within this of 0 or 1 counts as whole.
constexpr double kWholeTolerance = 1e-6;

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

}  // namespace

int BranchColumn(const NodeState& node, const std::vector<double>& rc, const double* x,
                 std::size_t fixed_from) {
  const Subproblem& sub = node.sub();
  std::vector<unsigned char> fixed_now(sub.col_id.size(), 0);
  for (std::size_t j = 0; j < sub.col_id.size(); j++) fixed_now[j] = node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = node.SubColumn(decided[t].column);
    if (j >= 0) fixed_now[j] = 1;
  }
  if (x != nullptr) {
    const int fractional = MostFractional(fixed_now, x, rc);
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
