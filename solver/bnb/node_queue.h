#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bnb/node_store.h"

// Which open node a thread of the search expands next, shared by all of
// them. Each thread has a dive slot: the first son of its expansion that
// stays open is held there and expanded next by the same thread (a dive
// down one path to its end, where covers are found); the other open nodes
// wait in one heap, the smallest bound first (the deeper, then the later
// made, on ties), which raises the proven bound fastest and lets every
// thread take the best node there is. With one thread this is the plain
// order: its dive, else the best node.

namespace covsolve {

class NodeQueue {
 public:
  explicit NodeQueue(int threads);

  // Files `node` made by `thread`: in its dive slot when that is free,
  // else in the heap.
  void File(int thread, std::unique_ptr<OpenNode> node);
  // The next node for `thread` to expand: its dive, else the heap's best.
  // While the heap is empty but another thread holds a node (its sons may
  // come), waits, looking at `stopping` now and then. Null when nothing is
  // left to search, or when `stopping` holds. The node counts as held by
  // the thread, its bound in the proven one, until Done.
  std::unique_ptr<OpenNode> TakeNext(int thread, const std::function<bool()>& stopping);
  // `thread` has made the sons of the node it took.
  void Done(int thread);
  // Counts `bound` as held by `thread` (a node being made outside the
  // queue, such as the root), until Done.
  void Hold(int thread, double bound);
  // Wakes the threads that wait, to look at their stop.
  void Wake();

  // Open nodes: in the heap and in the dive slots.
  long long size() const;
  // The smallest bound of the open and held nodes; +infinity when none.
  double SmallestBound() const;
  // Frees every open node (held ones are their threads').
  void Clear();
  // Calls `visit` with every open node and every node held (the held ones
  // as the nodes they were when taken), under the queue's lock.
  void ForEachNode(const std::function<void(const OpenNode&)>& visit) const;

 private:
  bool Idle() const;  // nothing open, nothing held

  mutable std::mutex mutex_;
  std::condition_variable filed_;
  std::vector<std::unique_ptr<OpenNode>> heap_;  // a heap, smallest bound on top
  std::vector<std::unique_ptr<OpenNode>> dive_;  // per thread
  std::vector<double> held_;                     // per thread: a held node's bound, or +inf
  std::vector<OpenNode*> held_node_;             // per thread: the node held, or null
};

}  // namespace covsolve
