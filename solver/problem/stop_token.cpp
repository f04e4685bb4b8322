#include "problem/stop_token.h"

namespace covsolve::internal {

StopToken::StopToken(const std::atomic<bool>* flag, Clock::time_point start, double time_limit,
                     long long node_limit)
    : flag_(flag), start_(start), time_limit_(time_limit), node_limit_(node_limit) {}

void StopToken::Stop(Status reason) {
  int none = kNotStopped;
  reason_.compare_exchange_strong(none, static_cast<int>(reason), std::memory_order_acq_rel);
}

void StopToken::Restart(long long node_limit) {
  node_limit_ = node_limit;
  nodes_.store(0);
  reason_.store(kNotStopped);
}

Status StopToken::reason() const {
  const int reason = reason_.load(std::memory_order_acquire);
  return reason == kNotStopped ? Status::kOptimal : static_cast<Status>(reason);
}

double StopToken::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

// The flag first, then the budget, then the deadline. Within a node's
// bounding the budget holds once the nodes counted lie beyond it (the
// node being bounded is counted), between nodes once they have reached it.
bool StopToken::Check(bool between_nodes) {
  if (stopped()) return true;
  if (flag_ != nullptr && flag_->load(std::memory_order_relaxed)) {
    Stop(Status::kInterrupted);
    return true;
  }
  const long long nodes = nodes_.load(std::memory_order_relaxed);
  if (node_limit_ >= 0 && (between_nodes ? nodes >= node_limit_ : nodes > node_limit_)) {
    Stop(Status::kNodeLimit);
    return true;
  }
  if (time_limit_ >= 0.0 && Seconds() >= time_limit_) {
    Stop(Status::kTimeLimit);
    return true;
  }
  return false;
}

bool StopToken::Stopped() { return Check(false); }

bool StopToken::StoppedBetweenNodes() { return Check(true); }

bool StopToken::ClaimNode() {
  long long nodes = nodes_.load(std::memory_order_relaxed);
  do {
    if (node_limit_ >= 0 && nodes >= node_limit_) {
      Stop(Status::kNodeLimit);
      return false;
    }
  } while (!nodes_.compare_exchange_weak(nodes, nodes + 1, std::memory_order_relaxed));
  return true;
}

}  // namespace covsolve::internal
