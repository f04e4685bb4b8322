#pragma once

#include <vector>

// Pseudo-costs: what fixing a column has raised a node's LP objective by,
// per unit of the LP value the fixing moved (to 0: per x, to 1: per 1 - x),
// learnt from strong branching's trials. They tell, without a trial, which
// column's sons will raise the bound most.

namespace covsolve::internal {

class PseudoCosts {
 public:
  // For core columns 0 .. columns - 1.
  explicit PseudoCosts(int columns);

  // A trial fixed `col` to 1 (up) or to 0 and gained `gain_per_unit`.
  void Record(int col, bool up, double gain_per_unit);
  // The fewer of the trials recorded for `col` in each direction.
  int Trials(int col) const;
  // The mean gain per unit of `col` in that direction; the mean over every
  // column when it has none (1 when no column has any).
  double Estimate(int col, bool up) const;

 private:
  struct Mean {
    double sum = 0.0;
    int count = 0;
  };
  std::vector<Mean> down_, up_;
  Mean all_down_, all_up_;
};

}  // namespace covsolve::internal
