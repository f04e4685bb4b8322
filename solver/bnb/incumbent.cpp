/*
 * Holds the cheapest cover found so far and turns its cost into decisions about columns. Writers
 * go through one mutex, while cost, cutoff and target are also atomics, so running bounds read
 * them without locking. Both fixing paths add a column's reduced cost to a proven bound, take off
 * a rounding slack and ask Beaten whether the incumbent rules the result out: RootFixing does so
 * for the whole core from data kept at the root, FixByReducedCosts for a single node.
 */
#include "bnb/incumbent.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace covsolve::internal {

bool Incumbent::Offer(const std::vector<CoreCol>& cols, long long cost) {
  // Tested without the lock to spare the copy: the cost only falls, so a refusal based on an older
  // cost still holds.
  if (has_cover() && cost >= this->cost()) return false;
  // Copied before anything changes, so that running out of memory leaves
  // the incumbent as it was.
  std::vector<CoreCol> columns = cols;
  std::lock_guard<std::mutex> lock(mutex_);
  if (has_cover() && cost >= this->cost()) return false;  // another thread's was better
  columns_ = std::move(columns);
  outside_ = false;
  Take(cost);
  return true;
}

void Incumbent::OfferOutside(long long cost) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (has_cover() && cost >= this->cost()) return;
  columns_.clear();
  outside_ = true;
  Take(cost);
}

// The cost is stored before the cover is said to exist, so that a reader
// who sees a cover sees its cost.
void Incumbent::Take(long long cost) {
  // Callers hold mutex_. A cost of 120 gives cutoff 119.0 and target 120.0: with whole costs, a
  // proven bound of 119.2 already means at least 120.
  cost_.store(cost, std::memory_order_release);
  cutoff_.store(static_cast<double>(cost) - 1.0, std::memory_order_release);
  target_.store(static_cast<double>(cost), std::memory_order_release);
  has_cover_.store(true, std::memory_order_release);
  version_.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<CoreCol> Incumbent::columns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return columns_;
}

Incumbent::Held Incumbent::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Held held;
  held.has_cover = has_cover();
  held.cost = cost();
  held.outside = outside_;
  held.columns = columns_;
  held.version = version();
  return held;
}

bool Incumbent::outside() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outside_;
}

bool Incumbent::Beaten(double proven_bound) const {
  // The margin passed is 0 because callers have already taken theirs off the bound.
  return has_cover() && CannotImprove(proven_bound, 0.0, static_cast<double>(cost()));
}

double ReducedCostSlack(double cost, double reduced_cost, int longest) {
  // With cost 10, reduced cost 4 and longest 6 this is 8 * DBL_EPSILON * (10 + 6), about 2.8e-14.
  return (longest + 2) * DBL_EPSILON * (std::fabs(cost) + std::fabs(cost - reduced_cost));
}

void RootFixing::Keep(double bound, int num_cols, const Subproblem& sub,
                      const IndexedVector<SubCol, double>& rc) {
  bound_ = bound;
  // HUGE_VAL marks core columns absent from the root's subproblem; Drop skips them.
  rc_.assign(static_cast<std::size_t>(num_cols), HUGE_VAL);
  longest_ = sub.longest;
  for (SubCol j : sub.Cols()) rc_[sub.col_id[j]] = rc[j];
}

void RootFixing::Write(ByteWriter* out) const {
  out->F64(bound_);
  out->I32(longest_);
  out->U64(rc_.size());
  for (double rc : rc_) out->F64(rc);
}

void RootFixing::Read(ByteReader* in, int num_cols) {
  const double bound = in->F64();
  const int longest = in->I32();
  const std::size_t count = in->Count(8);
  if (count != static_cast<std::size_t>(num_cols)) {
    throw ByteFault("the root's reduced costs are not one per column of the core");
  }
  // Filled aside and moved in last, so a failed read leaves the fixing held before intact.
  IndexedVector<CoreCol, double> rc(count);
  for (double& value : rc) value = in->F64();
  bound_ = bound;
  longest_ = longest;
  rc_ = std::move(rc);
}

void RootFixing::Drop(const CoverInstance& core, const Incumbent& incumbent,
                      IndexedVector<CoreCol, unsigned char>* dropped) const {
  if (!incumbent.has_cover() || rc_.empty()) return;
  for (CoreCol c : rc_.keys()) {
    if ((*dropped)[c] || rc_[c] == HUGE_VAL) continue;
    const double slack =
        ReducedCostSlack(static_cast<double>(core.costs[c.value()]), rc_[c], longest_);
    // Against an incumbent of 50, bound 47 and reduced cost 2.5 give 49.5, above 49, so the column
    // goes.
    if (incumbent.Beaten(bound_ + rc_[c] - slack)) (*dropped)[c] = 1;
  }
}

void FixByReducedCosts(const Incumbent& incumbent, double bound,
                       const IndexedVector<SubCol, double>& rc, NodeState* node) {
  if (!incumbent.has_cover()) return;
  const Subproblem& sub = node->sub();
  for (SubCol j : sub.Cols()) {
    const CoreCol col = sub.col_id[j];
    if (node->Dropped(col)) continue;  // by a cover found during the node's own run
    const double slack = ReducedCostSlack(sub.cost[j], rc[j], sub.longest);
    // A negative reduced cost is already counted in the bound, so leaving the column out takes it
    // away again: bound 47 and reduced cost -3 give 50, which fixes the column to 1 against an
    // incumbent of 50.
    if (incumbent.Beaten(bound + rc[j] - slack)) {
      node->AddDecision({col, false});
    } else if (rc[j] < 0.0 && incumbent.Beaten(bound - rc[j] - slack)) {
      node->AddDecision({col, true});
    }
  }
}

}  // namespace covsolve::internal
