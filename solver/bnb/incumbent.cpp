#include "bnb/incumbent.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace covsolve {

bool Incumbent::Offer(const std::vector<int>& cols, long long cost) {
  if (has_cover_ && cost >= cost_) return false;
  // Copied before anything changes, so that running out of memory leaves
  // the incumbent as it was.
  std::vector<int> columns = cols;
  columns_ = std::move(columns);
  outside_ = false;
  Take(cost);
  return true;
}

void Incumbent::OfferOutside(long long cost) {
  if (has_cover_ && cost >= cost_) return;
  columns_.clear();
  outside_ = true;
  Take(cost);
}

void Incumbent::Take(long long cost) {
  has_cover_ = true;
  cost_ = cost;
  cutoff_ = static_cast<double>(cost) - 1.0;
  target_ = static_cast<double>(cost);
}

bool Incumbent::Beaten(double proven_bound) const {
  return has_cover_ && CannotImprove(proven_bound, 0.0, static_cast<double>(cost_));
}

double ReducedCostSlack(double cost, double reduced_cost, int longest) {
  return (longest + 2) * DBL_EPSILON * (std::fabs(cost) + std::fabs(cost - reduced_cost));
}

RootFixing::RootFixing(int num_cols) : dropped_(static_cast<std::size_t>(num_cols), 0) {}

void RootFixing::Keep(double bound, const Subproblem& sub, const std::vector<double>& rc) {
  bound_ = bound;
  rc_.assign(dropped_.size(), HUGE_VAL);
  longest_ = sub.longest;
  for (int j = 0; j < sub.num_cols(); j++) rc_[sub.col_id[j]] = rc[j];
}

void RootFixing::Drop(const CoverInstance& core, const Incumbent& incumbent) {
  if (!incumbent.has_cover() || rc_.empty()) return;
  for (int c = 0; c < core.num_cols(); c++) {
    if (dropped_[c] || rc_[c] == HUGE_VAL) continue;
    const double slack = ReducedCostSlack(static_cast<double>(core.costs[c]), rc_[c], longest_);
    if (incumbent.Beaten(bound_ + rc_[c] - slack)) dropped_[c] = 1;
  }
}

void FixByReducedCosts(const Incumbent& incumbent, double bound, const std::vector<double>& rc,
                       NodeState* node) {
  if (!incumbent.has_cover()) return;
  const Subproblem& sub = node->sub();
  for (int j = 0; j < sub.num_cols(); j++) {
    const int col = sub.col_id[j];
    if (node->Dropped(col)) continue;  // by a cover found during the node's own run
    const double slack = ReducedCostSlack(sub.cost[j], rc[j], sub.longest);
    if (incumbent.Beaten(bound + rc[j] - slack)) {
      node->AddDecision({col, false});
    } else if (rc[j] < 0.0 && incumbent.Beaten(bound - rc[j] - slack)) {
      node->AddDecision({col, true});
    }
  }
}

}  // namespace covsolve
