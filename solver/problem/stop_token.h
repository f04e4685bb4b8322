#pragma once

#include <atomic>
#include <chrono>

#include "covsolve/types.h"

// One answer to "is the work to stop?", for every long routine of the
// library: the reader, the reduction, the bounding runs, the LP solves,
// the local search, the search for symmetry, and the search's threads and
// helpers. It holds what may stop the work (the caller's flag, a deadline,
// a budget of nodes) and, once one of them has held, stays stopped with
// the first reason. Asking looks at the flag and the clock and does
// nothing else. Lock-free: any thread may ask, and a signal handler may
// set the flag.

namespace covsolve::internal {

using Clock = std::chrono::steady_clock;

class StopToken {
 public:
  // Stops only when told to (Stop).
  StopToken() = default;
  // `flag` (null: none) stops with kInterrupted once set; `time_limit`
  // seconds after `start` (below 0: none) with kTimeLimit; `node_limit`
  // nodes bounded (below 0: none) with kNodeLimit.
  StopToken(const std::atomic<bool>* flag, Clock::time_point start, double time_limit,
            long long node_limit);
  StopToken(const StopToken&) = delete;
  StopToken& operator=(const StopToken&) = delete;

  // True once the work is to stop: the flag is set, the nodes counted lie
  // beyond the budget (the node being bounded is counted), the deadline
  // has passed, or it stopped already (Stop).
  bool Stopped();
  // The same between nodes, where the budget holds once the nodes counted
  // have reached it.
  bool StoppedBetweenNodes();
  // Counts a node about to be bounded; false, stopped at the node limit,
  // when the nodes bounded have reached it. Threads that claim together
  // take its last node one of them only.
  bool ClaimNode();
  // Stops the work with `reason` unless it has stopped already.
  void Stop(Status reason);
  // Starts over with a budget of `node_limit` nodes (below 0: none):
  // nothing stopped, no node counted. For a helper of a distributed
  // search, between its works; not while another thread asks.
  void Restart(long long node_limit);

  // Whether it has stopped, without looking at the flag or the clock.
  bool stopped() const { return reason_.load(std::memory_order_acquire) != kNotStopped; }
  // Why it stopped; kOptimal while it has not.
  Status reason() const;
  // Seconds since `start`.
  double Seconds() const;
  // The nodes counted: those claimed, and what a distributed search's
  // helpers add and give back.
  std::atomic<long long>& nodes() { return nodes_; }
  const std::atomic<long long>& nodes() const { return nodes_; }
  long long node_limit() const { return node_limit_; }
  // The deadline's seconds after start; below 0: none.
  double time_limit() const { return time_limit_; }

 private:
  static constexpr int kNotStopped = -1;
  bool Check(bool between_nodes);

  const std::atomic<bool>* flag_ = nullptr;
  Clock::time_point start_ = Clock::now();
  double time_limit_ = -1.0;
  long long node_limit_ = -1;
  std::atomic<long long> nodes_{0};
  std::atomic<int> reason_{kNotStopped};  // a Status, once stopped
};

}  // namespace covsolve::internal
