#include "bnb/node_queue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace covsolve {
namespace {

// True when `a` is to be expanded before `b`.
bool Before(const OpenNode& a, const OpenNode& b) {
  if (a.bound != b.bound) return a.bound < b.bound;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.id > b.id;
}

// The heap's order: std::push_heap keeps the largest on top, so "larger"
// means "later".
bool Later(const std::unique_ptr<OpenNode>& a, const std::unique_ptr<OpenNode>& b) {
  return Before(*b, *a);
}

}  // namespace

void NodeQueue::File(std::unique_ptr<OpenNode> node) {
  if (dive_ == nullptr) {
    dive_ = std::move(node);
    return;
  }
  heap_.push_back(std::move(node));
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

std::unique_ptr<OpenNode> NodeQueue::TakeNext() {
  if (dive_ != nullptr) return std::move(dive_);
  if (heap_.empty()) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), Later);
  std::unique_ptr<OpenNode> node = std::move(heap_.back());
  heap_.pop_back();
  return node;
}

long long NodeQueue::size() const {
  return static_cast<long long>(heap_.size()) + (dive_ != nullptr ? 1 : 0);
}

double NodeQueue::SmallestBound() const {
  double smallest = HUGE_VAL;
  if (!heap_.empty()) smallest = heap_.front()->bound;
  if (dive_ != nullptr) smallest = std::min(smallest, dive_->bound);
  return smallest;
}

void NodeQueue::Clear() {
  heap_.clear();
  dive_.reset();
}

}  // namespace covsolve
