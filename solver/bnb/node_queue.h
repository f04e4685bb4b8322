#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bnb/node_store.h"
#include "problem/stop_token.h"

// Which open node a thread of the search expands next, shared by all of
// them. Each thread has a dive slot: the first son of its expansion that
// stays open is held there and expanded next by the same thread (a dive
// down one path to its end, where covers are found); the other open nodes
// wait in one heap, the smallest bound first (on ties the deeper, then the
// later made), which raises the proven bound fastest and lets every
// thread take the best node there is. With one thread this is the plain order: its dive, else the best node. The
// helpers of a distributed search (bnb/distributed_search.h) have slots
// too, past the threads': a node sent to one is held in its slot, and the
// first node it sends back is its dive.

namespace covsolve::internal {

class NodeQueue {
 public:
  // `slots`: the threads', and the helpers' past them.
  explicit NodeQueue(int slots);

  // Files `node` made by `thread`: in its dive slot when that is free,
  // else in the heap.
  void File(int thread, std::unique_ptr<OpenNode> node);
  // The next node for `thread` to expand: its dive, else the heap's best.
  // While the heap is empty but another thread holds a node (its sons may
  // come), waits, asking `stop` (between nodes) now and then. Null when
  // nothing is left to search, or when the search stops. The node stays the queue's,
  // held for the thread (its bound in the proven one, itself in what
  // ForEachNode visits) until Done or PutBack: a thread that unwinds
  // while it expands the node frees nothing that a checkpoint may read.
  const OpenNode* TakeNext(int thread, StopToken* stop);
  // The same without waiting: null when nothing is open for `slot` now.
  const OpenNode* TryTake(int slot);
  // `thread` has made the sons of the node it holds: that node is freed
  // (outside the lock). With no node held (Hold), the bound is let go.
  void Done(int thread);
  // Puts back the node `slot` holds and did not expand, as its dive; it
  // takes no memory, so that it may be done while unwinding.
  void PutBack(int slot);
  // Files the node `slot` holds in the heap, for any thread to take.
  void Requeue(int slot);
  // Files `node` in the heap, for any thread to take.
  void FileShared(std::unique_ptr<OpenNode> node);
  // Takes every node out, the held ones too (for when no thread works any
  // more): those in the dive slots first.
  std::vector<std::unique_ptr<OpenNode>> TakeAll();
  // Nothing is open and nothing held: the search is over.
  bool Finished() const;
  // Counts `bound` as held by `thread` (a node being made outside the
  // queue, such as the root), until Done.
  void Hold(int thread, double bound);
  // Wakes the threads that wait, to look at their stop.
  void Wake();

  // Open nodes: in the heap and in the dive slots.
  long long size() const;
  // The smallest bound of the open and held nodes rounded up to a whole
  // number: no cover below them costs less. +infinity when none. Read
  // without the lock: every thread asks for it between nodes.
  double SmallestWholeBound() const { return smallest_.load(std::memory_order_acquire); }
  // Frees every node, the held ones too (for when no thread works).
  void Clear();
  // Calls `visit` with every open node and every node held, under the
  // queue's lock.
  void ForEachNode(const std::function<void(const OpenNode&)>& visit) const;

 private:
  bool Idle() const;  // nothing open, nothing held; under the lock
  void UpdateSmallest();  // smallest_ anew, under the lock, after every change
  std::unique_ptr<OpenNode> PopBest();  // under the lock; the heap is not empty
  const OpenNode* HoldFor(int slot, std::unique_ptr<OpenNode> node);  // under the lock

  // The heap's comparison: std::push_heap keeps the largest on top, so
  // "larger" means "later".
  struct Later {
    bool operator()(const std::unique_ptr<OpenNode>& a, const std::unique_ptr<OpenNode>& b) const;
  };

  const Later later_;
  mutable std::mutex mutex_;
  std::condition_variable filed_;
  std::vector<std::unique_ptr<OpenNode>> heap_;  // a heap, the first node in the order on top
  std::vector<std::unique_ptr<OpenNode>> dive_;  // per thread
  std::vector<double> held_;                     // per thread: a held node's bound, or +inf
  std::vector<std::unique_ptr<OpenNode>> held_node_;  // per thread: the node held, or null
  std::atomic<double> smallest_{HUGE_VAL};       // SmallestWholeBound()
};

}  // namespace covsolve::internal
