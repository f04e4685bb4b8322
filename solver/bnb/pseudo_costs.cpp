/*
 * Keeps a running sum and count of gains per column and direction, plus totals that stand in for
 * untried columns.
 */
#include "bnb/pseudo_costs.h"

#include <algorithm>
#include <cstddef>

namespace covsolve::internal {

PseudoCosts::PseudoCosts(int columns)
    : down_(static_cast<std::size_t>(columns)), up_(static_cast<std::size_t>(columns)) {}

void PseudoCosts::Record(int col, bool up, double gain_per_unit) {
  Mean& own = up ? up_[col] : down_[col];
  Mean& all = up ? all_up_ : all_down_;
  own.sum += gain_per_unit;
  own.count++;
  // Each trial weighs alike here: gains 2 and 4 on one column and 9 on another average 5, not 6.
  all.sum += gain_per_unit;
  all.count++;
}

// Five trials up and none down give 0.
int PseudoCosts::Trials(int col) const { return std::min(down_[col].count, up_[col].count); }

double PseudoCosts::Estimate(int col, bool up) const {
  const Mean& own = up ? up_[col] : down_[col];
  if (own.count > 0) return own.sum / own.count;
  const Mean& all = up ? all_up_ : all_down_;
  return all.count > 0 ? all.sum / all.count : 1.0;
}

}  // namespace covsolve::internal
