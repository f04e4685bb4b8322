#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bnb/node_files.h"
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
//
// Open nodes that memory cannot hold go to disk in batches (bnb/node_files.h,
// moved there by bnb/node_memory.h): the queue keeps the list of batches,
// counts their nodes among the open ones and their least bounds in the
// proven bound, and says when a batch is to come back (its least bound
// before every node in memory, or nothing else left). Nodes on their way
// to or from disk still count, until they are there.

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
  // come) or a batch is on its way back, waits, asking `stop` (between
  // nodes) now and then. Null when nothing is left to search, when the
  // search stops, or when nothing is in memory but batches are on disk:
  // *fetch is then set, for the caller to bring one back. The node stays
  // the queue's, held for the thread (its bound in the proven one, itself
  // in what ForEachNode visits) until Done or PutBack: a thread that
  // unwinds while it expands the node frees nothing that a checkpoint may
  // read.
  const OpenNode* TakeNext(int thread, StopToken* stop, bool* fetch = nullptr);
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

  // Open nodes: in the heap, in the dive slots, and on disk.
  long long size() const;
  // Of those, the ones on disk (and on their way there or back).
  long long disk_nodes() const { return disk_nodes_.load(std::memory_order_relaxed); }
  // The memory that the nodes in memory take (NodeBytes), held ones too.
  std::uint64_t memory() const { return memory_.load(std::memory_order_relaxed); }

  // Takes out of the heap its last nodes in the order, about `bytes` of
  // their memory (the heap's last one at least), in the order, into
  // *nodes with their memory in *taken. They count as open, their least bound in the proven
  // one, until Stored or Returned.
  void TakeWorst(std::uint64_t bytes, std::vector<std::unique_ptr<OpenNode>>* nodes,
                 std::uint64_t* taken);
  // The nodes of TakeWorst are on disk as `batch`.
  void Stored(const NodeBatch& batch);
  // They stay in memory (the disk would not take them): back in the heap.
  void Returned(std::vector<std::unique_ptr<OpenNode>> nodes);
  // Lists a batch on disk that the queue did not send there (a resumed
  // checkpoint's).
  void AddBatch(const NodeBatch& batch);
  // The batch to bring back next, taken off the list into *batch: the one
  // of least bound, when that bound comes before the heap's first node's
  // (or, with `any`, whatever the heap holds). False when there is none.
  // Its nodes count as open until FileBatch.
  bool TakeBatch(bool any, NodeBatch* batch);
  // Files the nodes of the batch that TakeBatch gave, in the heap.
  void FileBatch(std::vector<std::unique_ptr<OpenNode>> nodes);
  // Whether a batch is on disk.
  bool HasBatches() const;
  // The smallest bound of the open and held nodes rounded up to a whole
  // number: no cover below them costs less. +infinity when none. Read
  // without the lock: every thread asks for it between nodes.
  double SmallestWholeBound() const { return smallest_.load(std::memory_order_acquire); }
  // Frees every node, the held ones too (for when no thread works).
  void Clear();
  // Calls `visit` with every open node in memory and every node held, and
  // then `batch` with every batch on disk, under the queue's lock. No node
  // may be on its way to or from disk (bnb/node_memory.h sees to it).
  void ForEachNode(const std::function<void(const OpenNode&)>& visit,
                   const std::function<void(const NodeBatch&)>& batch = nullptr) const;
  // The count of nodes ForEachNode visits; under the same condition.
  long long NodesInMemory() const;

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
  std::atomic<std::uint64_t> memory_{0};         // memory(), changed under the lock
  // On disk: the batches, a heap of least bound first, and the nodes on
  // their way (with the least bound of those, +inf when none).
  std::vector<NodeBatch> batches_;
  long long moving_nodes_ = 0;
  double moving_bound_ = HUGE_VAL;
  std::atomic<long long> disk_nodes_{0};         // their nodes and the moving ones
  void Add(const OpenNode& node);     // counts its memory; under the lock
  void Remove(const OpenNode& node);  // no longer; under the lock
};

}  // namespace covsolve::internal
