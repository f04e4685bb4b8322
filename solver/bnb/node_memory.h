#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "bnb/node_files.h"
#include "bnb/node_queue.h"
#include "covsolve/types.h"
#include "problem/cover_instance.h"
#include "problem/stop_token.h"

// Keeps a search within its memory limit. The open nodes are what grows:
// the budget of their memory is what the limit leaves beside the rest of
// the process, learnt from the process's resident memory as the search
// goes (the nodes' own count, bnb/node_store.h's NodeBytes, misses the
// allocator's waste and the decision blocks of expanded nodes). Past the
// budget, the nodes last in the queue's order go to disk in a batch
// (bnb/node_files.h); a batch comes back once its least bound comes before
// every node in memory, room being made for it by sending the worst ones
// out. When the disk takes no more and memory is spent too, the search
// stops with Status::kMemoryLimit.
//
// The slack: the resident memory is kept below the limit less a
// twentieth; what it passes that by is a batch on its way (a
// thirty-second of the budget, read or written) and the memory of the
// nodes made in the tenth of a second between two looks.

namespace covsolve::internal {

// A memory limit that leaves no room for the search: what() says why.
class MemoryLimitFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NodeMemory {
 public:
  // For a search of `options` on `core`, whose queue is `queue`.
  NodeMemory(const Options& options, const CoverInstance& core, NodeQueue* queue);

  // The limit (Options::memory_limit, or 90 % of what the process may use
  // when that is below 0); 0 when there is none.
  std::uint64_t limit() const { return limit_; }
  // Sets the budget from the process's memory now, once the core and the
  // first thread's scratch are made. False with *why when the limit leaves
  // no room for the search at all.
  bool Start(std::string* why);
  // Between nodes: sends nodes to disk when memory holds more than the
  // budget, brings back a batch whose nodes come first, and stops the
  // search with kMemoryLimit when memory is spent and the disk takes no
  // more. A batch that cannot be read back stops it too (kInterrupted,
  // the batch's least bound still counted in the proven bound), its fault
  // kept in disk_fault().
  void KeepWithin(StopToken* stop);
  // Brings back the first batch: nothing is left in memory.
  void Fetch(StopToken* stop);

  // Held while a checkpoint is written: no node moves to or from disk.
  std::mutex& moving() { return moving_; }
  // The files, made at the first batch; null before.
  NodeFiles* files() { return files_.get(); }
  // The resident memory now, counted in the peak.
  std::uint64_t Resident();
  // The largest resident memory seen, the disk the batches take, and the
  // most nodes and bytes on disk at once.
  std::uint64_t peak_resident() const { return peak_resident_.load(std::memory_order_relaxed); }
  std::uint64_t disk_bytes() const;
  long long peak_disk_nodes() const { return peak_disk_nodes_.load(std::memory_order_relaxed); }
  std::uint64_t peak_disk_bytes() const { return peak_disk_bytes_.load(std::memory_order_relaxed); }
  // Why a batch could not be read back ("" when each was), and why the
  // last one that could not be written was not ("" when none).
  std::string disk_fault() const;
  std::string write_fault() const;

 private:
  void Look(std::uint64_t memory);  // the resident memory, and the budget from it; under look_
  bool Spill(std::uint64_t bytes);                 // under moving_
  bool BringBack(bool any, StopToken* stop);       // under moving_

  const Options& options_;
  const CoverInstance& core_;
  NodeQueue* const queue_;
  const std::uint64_t limit_;
  const std::uint64_t fixed_budget_;  // Advanced::node_memory; 0: none
  std::uint64_t high_ = 0;            // the resident memory to stay below

  std::mutex look_;
  std::atomic<Clock::time_point> next_look_;  // read by every thread, set under look_
  std::uint64_t cut_at_ = 0;  // the resident memory at the last cut of the budget
  std::atomic<std::uint64_t> budget_{UINT64_MAX};
  std::atomic<std::uint64_t> batch_bytes_{0};
  std::atomic<std::uint64_t> peak_resident_{0};
  std::atomic<long long> peak_disk_nodes_{0};
  std::atomic<std::uint64_t> peak_disk_bytes_{0};

  std::mutex moving_;
  std::unique_ptr<NodeFiles> files_;
  std::atomic<bool> disk_full_{false};
  std::uint64_t disk_at_fault_ = 0;  // the batches' disk when it took no more
  mutable std::mutex fault_mutex_;
  std::string disk_fault_;           // a batch that could not be read back
  std::string write_fault_;          // one that could not be written
};

}  // namespace covsolve::internal
