#pragma once

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "bnb/node_codec.h"
#include "bnb/subproblem.h"
#include "problem/cover_instance.h"

// The best cover the search has found, and the fixing it allows: costs
// being whole numbers, a cheaper cover costs at most the incumbent's cost
// minus 1, so a column whose taking (or leaving out) would lift a proven
// bound past that can be decided.

namespace covsolve::internal {

// Shared by the search's threads: any may offer a cover, and every one
// reads the cost and the cutoff as they go. The cost only falls, so a
// reader that sees an older one prunes a little less, never wrongly.
class Incumbent {
 public:
  // Takes `cols` (core columns) of cost `cost` when it is cheaper than the
  // cover held, or the first. True when it was taken.
  bool Offer(const std::vector<CoreCol>& cols, long long cost);
  // Takes a cover known from outside the core, of core cost `cost`, as the
  // first incumbent; its columns are the caller's.
  void OfferOutside(long long cost);

  bool has_cover() const { return has_cover_.load(std::memory_order_acquire); }
  long long cost() const { return cost_.load(std::memory_order_acquire); }
  // A copy of the cover's core columns (empty while it is from outside).
  std::vector<CoreCol> columns() const;
  // True while the incumbent is the cover from outside.
  bool outside() const;
  // The cover, its cost and where it is from, all of one moment: read
  // one by one, they may belong to two covers when a thread offers one
  // in between.
  struct Held {
    bool has_cover = false;
    long long cost = 0;
    bool outside = false;
    std::vector<CoreCol> columns;  // empty while outside
    int version = 0;
  };
  Held Snapshot() const;
  // Counts the covers taken, so that a thread can tell that its fixing
  // from the incumbent is out of date.
  int version() const { return version_.load(std::memory_order_acquire); }
  // True when a proven bound (a bound less its margin) shows that nothing
  // below it beats the incumbent.
  bool Beaten(double proven_bound) const;
  // What the subgradient runs read as they go: a bound above `cutoff`
  // prunes, and the steps aim at `target`; both follow the incumbent.
  const std::atomic<double>* cutoff() const { return &cutoff_; }
  const std::atomic<double>* target() const { return &target_; }

 private:
  void Take(long long cost);

  mutable std::mutex mutex_;  // over the columns and `outside_`, and every change
  std::atomic<bool> has_cover_{false};
  std::atomic<long long> cost_{0};
  std::atomic<double> cutoff_{HUGE_VAL};
  std::atomic<double> target_{1.0};
  std::atomic<int> version_{0};
  bool outside_ = false;
  std::vector<CoreCol> columns_;
};

// How far a computed reduced cost may lie from the true one: its column's
// rows are subtracted one by one from the cost, each step rounding by at
// most the unit roundoff times the magnitudes involved (cost and the
// multipliers subtracted, cost - rc); twice that, as for the bound's margin.
double ReducedCostSlack(double cost, double reduced_cost, int longest);

// The root's bound and reduced costs, which drop columns for the whole
// search whenever the incumbent improves. Kept once, at the root; read by
// every thread after.
class RootFixing {
 public:
  // Keeps the root's proven bound and the reduced costs of its subproblem.
  void Keep(double bound, int num_cols, const Subproblem& sub,
            const IndexedVector<SubCol, double>& rc);
  // Marks in `dropped` (per core column) every column that the root's
  // bound rules out against `incumbent`.
  void Drop(const CoverInstance& core, const Incumbent& incumbent,
            IndexedVector<CoreCol, unsigned char>* dropped) const;
  // The fixing as bytes, for the helpers of a distributed search, and
  // read back for a core of `num_cols` columns (ByteFault when the bytes
  // do not hold one).
  void Write(ByteWriter* out) const;
  void Read(ByteReader* in, int num_cols);

 private:
  double bound_ = -HUGE_VAL;
  IndexedVector<CoreCol, double> rc_;  // empty until the root is bounded
  int longest_ = 0;
};

// Fixes columns of the node in `node` by its proven bound and the reduced
// costs `rc` of its subproblem: to 0 when taking the column would lift the
// bound past the incumbent's cost minus 1, to 1 when leaving it out would.
// The decisions go to the node's decided() list.
void FixByReducedCosts(const Incumbent& incumbent, double bound,
                       const IndexedVector<SubCol, double>& rc, NodeState* node);

}  // namespace covsolve::internal
