/*
 * Hands open nodes to the searching threads and follows each through its states, under one mutex.
 * A filed node goes to its thread's dive slot or to the heap; TakeNext or TryTake moves it to the
 * slot's held place, from where Done frees it, PutBack makes it the dive again or Requeue returns
 * it to the heap. TakeWorst sends nodes from the heap towards disk, ending in Stored or Returned;
 * TakeBatch starts the way back, ending in FileBatch. Methods that change what is open or held
 * call UpdateSmallest before they unlock, so that SmallestWholeBound can be read without the lock.
 */
#include "bnb/node_queue.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <utility>

namespace covsolve::internal {
namespace {

// How often a waiting thread looks at its stop.
constexpr std::chrono::milliseconds kWaitSlice{20};

// True when `a` is to be expanded before `b` in `order`.
bool Before(const OpenNode& a, const OpenNode& b) {
  // Two nodes of bound 40 at depths 7 and 5: the one at 7 goes first. At equal depth too, id 12
  // goes before id 9. Ids that differ make the order total.
  if (a.bound != b.bound) return a.bound < b.bound;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.id > b.id;
}

// The batches' heap: the least bound on top.
bool LaterBatch(const NodeBatch& a, const NodeBatch& b) { return a.least_bound > b.least_bound; }

}  // namespace

bool NodeQueue::Later::operator()(const std::unique_ptr<OpenNode>& a,
                                  const std::unique_ptr<OpenNode>& b) const {
  return Before(*b, *a);
}

// An empty slot's bound is +infinity, so it never lowers the minimum in UpdateSmallest and reads
// as free in Idle.
NodeQueue::NodeQueue(int slots)
    : later_{},
      dive_(static_cast<std::size_t>(slots)),
      held_(static_cast<std::size_t>(slots), HUGE_VAL),
      held_node_(static_cast<std::size_t>(slots)) {}

void NodeQueue::Add(const OpenNode& node) {
  // A plain load and store is enough, not an atomic addition, because writers hold the lock; the
  // atomic serves memory(), which reads without it.
  memory_.store(memory_.load(std::memory_order_relaxed) + NodeBytes(node),
                std::memory_order_relaxed);
}

void NodeQueue::Remove(const OpenNode& node) {
  const std::uint64_t bytes = NodeBytes(node);
  const std::uint64_t now = memory_.load(std::memory_order_relaxed);
  // Unsigned, so taking 128 from 100 would wrap to a huge count; it stops at 0 instead.
  memory_.store(now > bytes ? now - bytes : 0, std::memory_order_relaxed);
}

void NodeQueue::File(int thread, std::unique_ptr<OpenNode> node) {
  std::lock_guard<std::mutex> lock(mutex_);
  Add(*node);
  // Of three sons filed in a row with the slot free, the first becomes the dive and the other two
  // go to the heap. The dive wakes no one, since only this thread's slot is served from it.
  if (dive_[thread] == nullptr) {
    dive_[thread] = std::move(node);
    UpdateSmallest();
    return;
  }
  heap_.push_back(std::move(node));
  std::push_heap(heap_.begin(), heap_.end(), later_);
  UpdateSmallest();
  filed_.notify_one();
}

void NodeQueue::PutBack(int slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_node_[slot] == nullptr) return;
  assert(dive_[slot] == nullptr);  // the slot took its dive before it held a node
  // The memory count stays as it is: a held node was never taken off it. Requeue relies on the
  // same.
  dive_[slot] = std::move(held_node_[slot]);
  held_[slot] = HUGE_VAL;
  UpdateSmallest();
}

void NodeQueue::Requeue(int slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_node_[slot] == nullptr) return;
  heap_.push_back(std::move(held_node_[slot]));
  std::push_heap(heap_.begin(), heap_.end(), later_);
  held_[slot] = HUGE_VAL;
  UpdateSmallest();
  filed_.notify_one();
}

void NodeQueue::FileShared(std::unique_ptr<OpenNode> node) {
  std::lock_guard<std::mutex> lock(mutex_);
  Add(*node);
  heap_.push_back(std::move(node));
  std::push_heap(heap_.begin(), heap_.end(), later_);
  UpdateSmallest();
  filed_.notify_one();
}

std::unique_ptr<OpenNode> NodeQueue::PopBest() {
  std::pop_heap(heap_.begin(), heap_.end(), later_);
  std::unique_ptr<OpenNode> node = std::move(heap_.back());
  heap_.pop_back();
  return node;
}

const OpenNode* NodeQueue::HoldFor(int slot, std::unique_ptr<OpenNode> node) {
  // The bound is read before the move, which leaves `node` null. The move keeps the node's
  // address, so the pointer returned stays good while the slot holds the node; after Requeue
  // another thread may take it and free it.
  held_[slot] = node->bound;
  held_node_[slot] = std::move(node);
  UpdateSmallest();
  return held_node_[slot].get();
}

bool NodeQueue::Idle() const {
  // Nodes moving to or from disk count as work left; without them a waiting thread could end the
  // search while a batch is being read.
  if (!heap_.empty() || !batches_.empty() || moving_nodes_ > 0) return false;
  for (std::size_t t = 0; t < dive_.size(); t++) {
    if (dive_[t] != nullptr || held_[t] != HUGE_VAL) return false;
  }
  return true;
}

const OpenNode* NodeQueue::TakeNext(int thread, StopToken* stop, bool* fetch) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The lock is kept from here to HoldFor when a node is found, so no other thread sees the node
  // missing from both the dive and the held place.
  std::unique_ptr<OpenNode> node = std::move(dive_[thread]);
  while (node == nullptr) {
    if (!heap_.empty()) {
      node = PopBest();
      break;
    }
    // Without `fetch` the batches cannot be reported, and as they also keep Idle false, the thread
    // waits until a node is filed or the search stops.
    if (!batches_.empty() && fetch != nullptr) {
      *fetch = true;
      return nullptr;
    }
    if (Idle()) {
      filed_.notify_all();  // the others are done too
      return nullptr;
    }
    // Asked with mutex_ held, so the stop must not call back into a method that locks the queue.
    // It is asked only when there is no node to hand out.
    if (stop->StoppedBetweenNodes()) return nullptr;
    // The wait lets go of the lock so that others can file. Its time limit means that a stop
    // nobody signalled is still seen, after about 20 ms.
    filed_.wait_for(lock, kWaitSlice);
  }
  return HoldFor(thread, std::move(node));
}

const OpenNode* NodeQueue::TryTake(int slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<OpenNode> node = std::move(dive_[slot]);
  if (node == nullptr && !heap_.empty()) node = PopBest();
  if (node == nullptr) return nullptr;
  return HoldFor(slot, std::move(node));
}

// The heap's nodes come in the array's order, not best first. Ownership passes to the caller, so
// pointers from TakeNext last only as long as the caller keeps the nodes.
std::vector<std::unique_ptr<OpenNode>> NodeQueue::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::unique_ptr<OpenNode>> nodes;
  for (auto& node : dive_) {
    if (node != nullptr) nodes.push_back(std::move(node));
  }
  for (std::size_t t = 0; t < held_node_.size(); t++) {
    if (held_node_[t] != nullptr) nodes.push_back(std::move(held_node_[t]));
    held_[t] = HUGE_VAL;
  }
  for (auto& node : heap_) nodes.push_back(std::move(node));
  heap_.clear();
  memory_.store(0, std::memory_order_relaxed);
  UpdateSmallest();
  return nodes;
}

bool NodeQueue::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Idle();
}

void NodeQueue::Done(int thread) {
  // Declared before the lock, so that the node is freed after it is let go.
  std::unique_ptr<OpenNode> expanded;
  std::lock_guard<std::mutex> lock(mutex_);
  expanded = std::move(held_node_[thread]);
  if (expanded != nullptr) Remove(*expanded);
  held_[thread] = HUGE_VAL;
  UpdateSmallest();
  // If that was the last work, the waiting threads are woken to find Idle true and return null.
  if (Idle()) filed_.notify_all();
}

void NodeQueue::Hold(int thread, double bound) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_[thread] = bound;
  UpdateSmallest();
}

void NodeQueue::Wake() {
  // A waiting thread keeps the lock from its look at the stop until it sleeps, so with the lock
  // taken here the wake-up cannot fall between the two and be lost.
  std::lock_guard<std::mutex> lock(mutex_);
  filed_.notify_all();
}

long long NodeQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  long long open = static_cast<long long>(heap_.size()) + disk_nodes();
  for (const auto& node : dive_) open += node != nullptr ? 1 : 0;
  return open;
}

long long NodeQueue::NodesInMemory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  long long nodes = static_cast<long long>(heap_.size());
  for (std::size_t t = 0; t < dive_.size(); t++) {
    nodes += (dive_[t] != nullptr ? 1 : 0) + (held_node_[t] != nullptr ? 1 : 0);
  }
  return nodes;
}

void NodeQueue::TakeWorst(std::uint64_t bytes, std::vector<std::unique_ptr<OpenNode>>* nodes,
                          std::uint64_t* taken) {
  nodes->clear();
  *taken = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t open = heap_.size();
  if (open == 0) return;
  // The nodes to go, about as many as `bytes` holds at the nodes' mean
  // memory, are found in linear time (the heap may hold millions, and the
  // lock is held): they are moved to the array's end, unsorted, and what
  // is left is made a heap again.
  const std::uint64_t mean = std::max<std::uint64_t>(1, memory() / open);
  // With 1,000 nodes in the heap and 1,000,000 bytes counted, the mean is 1,000, so a request for
  // 31,250 bytes takes 31 nodes. The count is kept between 1 and the whole heap.
  const std::size_t going =
      static_cast<std::size_t>(std::min<std::uint64_t>(open, std::max<std::uint64_t>(1, bytes / mean)));
  const auto before = [](const std::unique_ptr<OpenNode>& a, const std::unique_ptr<OpenNode>& b) {
    return Before(*a, *b);
  };
  const auto first_going = heap_.end() - static_cast<std::ptrdiff_t>(going);
  if (first_going != heap_.begin()) std::nth_element(heap_.begin(), first_going, heap_.end(), before);
  std::sort(first_going, heap_.end(), before);
  for (auto node = first_going; node != heap_.end(); ++node) {
    *taken += NodeBytes(**node);
    Remove(**node);
    moving_bound_ = std::min(moving_bound_, (*node)->bound);
    nodes->push_back(std::move(*node));
  }
  heap_.erase(first_going, heap_.end());
  std::make_heap(heap_.begin(), heap_.end(), later_);
  // The nodes count as on disk from here on, so size() does not dip during the move; Stored
  // therefore leaves disk_nodes_ alone, while Returned takes them off again through FileBatch.
  moving_nodes_ += static_cast<long long>(nodes->size());
  disk_nodes_.store(disk_nodes_.load(std::memory_order_relaxed) +
                        static_cast<long long>(nodes->size()),
                    std::memory_order_relaxed);
  UpdateSmallest();
}

void NodeQueue::Stored(const NodeBatch& batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  batches_.push_back(batch);
  std::push_heap(batches_.begin(), batches_.end(), LaterBatch);
  moving_nodes_ -= batch.nodes;
  // With several batches moving, the least bound stays until the last has landed. It may then be
  // lower than needed, which keeps the proven bound valid.
  if (moving_nodes_ <= 0) moving_bound_ = HUGE_VAL;
  UpdateSmallest();
}

void NodeQueue::Returned(std::vector<std::unique_ptr<OpenNode>> nodes) {
  FileBatch(std::move(nodes));
}

void NodeQueue::AddBatch(const NodeBatch& batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  batches_.push_back(batch);
  std::push_heap(batches_.begin(), batches_.end(), LaterBatch);
  disk_nodes_.store(disk_nodes_.load(std::memory_order_relaxed) + batch.nodes,
                    std::memory_order_relaxed);
  UpdateSmallest();
}

bool NodeQueue::TakeBatch(bool any, NodeBatch* batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (batches_.empty()) return false;
  // Strictly less: with the heap's best at 50, a batch at 50 stays on disk and one at 49.5 comes
  // back. An empty heap lets any batch through.
  if (!any && !heap_.empty() && !(batches_.front().least_bound < heap_.front()->bound)) {
    return false;
  }
  std::pop_heap(batches_.begin(), batches_.end(), LaterBatch);
  *batch = std::move(batches_.back());
  batches_.pop_back();
  moving_nodes_ += batch->nodes;
  moving_bound_ = std::min(moving_bound_, batch->least_bound);
  UpdateSmallest();
  return true;
}

void NodeQueue::FileBatch(std::vector<std::unique_ptr<OpenNode>> nodes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& node : nodes) {
    Add(*node);
    heap_.push_back(std::move(node));
    std::push_heap(heap_.begin(), heap_.end(), later_);
  }
  // The loop moved the pointers out but the vector keeps its length, so size() is still the number
  // of nodes filed.
  moving_nodes_ -= static_cast<long long>(nodes.size());
  if (moving_nodes_ <= 0) moving_bound_ = HUGE_VAL;
  disk_nodes_.store(disk_nodes_.load(std::memory_order_relaxed) -
                        static_cast<long long>(nodes.size()),
                    std::memory_order_relaxed);
  UpdateSmallest();
  filed_.notify_all();
}

bool NodeQueue::HasBatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !batches_.empty();
}

void NodeQueue::UpdateSmallest() {
  // The heap's first node has its smallest whole bound, if not its
  // smallest bound.
  double smallest = heap_.empty() ? HUGE_VAL : heap_.front()->bound;
  smallest = std::min(smallest, moving_bound_);
  if (!batches_.empty()) smallest = std::min(smallest, batches_.front().least_bound);
  for (std::size_t t = 0; t < dive_.size(); t++) {
    if (dive_[t] != nullptr) smallest = std::min(smallest, dive_[t]->bound);
    smallest = std::min(smallest, held_[t]);
  }
  // Rounded up, a least bound of 41.2 is published as 42; with nothing open or held it stays
  // +infinity.
  smallest_.store(std::ceil(smallest), std::memory_order_release);
}

void NodeQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  heap_.clear();
  for (auto& node : dive_) node.reset();
  for (auto& node : held_node_) node.reset();
  held_.assign(held_.size(), HUGE_VAL);
  memory_.store(0, std::memory_order_relaxed);
  UpdateSmallest();
}

void NodeQueue::ForEachNode(const std::function<void(const OpenNode&)>& visit,
                            const std::function<void(const NodeBatch&)>& batch) const {
  // The callbacks run under the lock, so they must not call a queue method that takes it.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& node : heap_) visit(*node);
  for (std::size_t t = 0; t < dive_.size(); t++) {
    if (dive_[t] != nullptr) visit(*dive_[t]);
    if (held_node_[t] != nullptr) visit(*held_node_[t]);
  }
  if (batch) {
    for (const NodeBatch& on_disk : batches_) batch(on_disk);
  }
}

}  // namespace covsolve::internal
