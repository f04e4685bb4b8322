#pragma once

#include <cmath>
#include <vector>

#include "bnb/subproblem.h"
#include "problem/cover_instance.h"

// The best cover the search has found, and the fixing it allows: costs
// being whole numbers, a cheaper cover costs at most the incumbent's cost
// minus 1, so a column whose taking (or leaving out) would lift a proven
// bound past that can be decided.

namespace covsolve {

class Incumbent {
 public:
  // Takes `cols` (core columns) of cost `cost` when it is cheaper than the
  // cover held, or the first. True when it was taken.
  bool Offer(const std::vector<int>& cols, long long cost);
  // Takes a cover known from outside the core, of core cost `cost`, as the
  // first incumbent; its columns are the caller's.
  void OfferOutside(long long cost);

  bool has_cover() const { return has_cover_; }
  long long cost() const { return cost_; }
  const std::vector<int>& columns() const { return columns_; }
  // True while the incumbent is the cover from outside.
  bool outside() const { return outside_; }
  // True when a proven bound (a bound less its margin) shows that nothing
  // below it beats the incumbent.
  bool Beaten(double proven_bound) const;
  // What the subgradient runs read as they go: a bound above `cutoff`
  // prunes, and the steps aim at `target`; both follow the incumbent.
  const double* cutoff() const { return &cutoff_; }
  const double* target() const { return &target_; }

 private:
  void Take(long long cost);

  bool has_cover_ = false;
  bool outside_ = false;
  long long cost_ = 0;
  std::vector<int> columns_;
  double cutoff_ = HUGE_VAL;
  double target_ = 1.0;
};

// How far a computed reduced cost may lie from the true one: its column's
// rows are subtracted one by one from the cost, each step rounding by at
// most the unit roundoff times the magnitudes involved (cost and the
// multipliers subtracted, cost - rc); twice that, as for the bound's margin.
double ReducedCostSlack(double cost, double reduced_cost, int longest);

// The root's bound and reduced costs, which drop columns for the whole
// search whenever the incumbent improves.
class RootFixing {
 public:
  explicit RootFixing(int num_cols);
  // Keeps the root's proven bound and the reduced costs of its subproblem.
  void Keep(double bound, const Subproblem& sub, const std::vector<double>& rc);
  // Drops every column that the root's bound rules out against `incumbent`.
  void Drop(const CoverInstance& core, const Incumbent& incumbent);
  const std::vector<unsigned char>& dropped() const { return dropped_; }
  // The root's reduced costs, per core column (+infinity for a column not
  // in its subproblem); empty until Keep.
  const std::vector<double>& reduced_costs() const { return rc_; }

 private:
  double bound_ = -HUGE_VAL;
  std::vector<double> rc_;  // per core column; empty until the root is bounded
  int longest_ = 0;
  std::vector<unsigned char> dropped_;  // per core column
};

// Fixes columns of the node in `node` by its proven bound and the reduced
// costs `rc` of its subproblem: to 0 when taking the column would lift the
// bound past the incumbent's cost minus 1, to 1 when leaving it out would.
// The decisions go to the node's decided() list.
void FixByReducedCosts(const Incumbent& incumbent, double bound, const std::vector<double>& rc,
                       NodeState* node);

}  // namespace covsolve
