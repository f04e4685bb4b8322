#include "bnb/node_memory.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "problem/memory_use.h"

namespace covsolve::internal {
namespace {

// How often the resident memory is looked at.
constexpr std::chrono::milliseconds kLookEvery{100};
// The least bytes of a batch, so that a budget of a few nodes is not
// written a node a file.
constexpr std::uint64_t kLeastBatchBytes = 64 << 10;

std::uint64_t LimitOf(const Options& options) {
  // A limit of 0 leaves no room at all, as Start says.
  if (options.memory_limit >= 0) return std::max<std::uint64_t>(1, options.memory_limit);
  return UsableMemory() / 10 * 9;
}

}  // namespace

NodeMemory::NodeMemory(const Options& options, const CoverInstance& core, NodeQueue* queue)
    : options_(options),
      core_(core),
      queue_(queue),
      limit_(LimitOf(options)),
      fixed_budget_(static_cast<std::uint64_t>(std::max(0LL, options.advanced.node_memory))),
      next_look_(Clock::now()),
      files_(std::make_unique<NodeFiles>(options.node_dir, core)) {}

bool NodeMemory::Start(std::string* why) {
  const std::uint64_t resident = ResidentBytes();
  peak_resident_.store(resident, std::memory_order_relaxed);
  std::uint64_t budget = UINT64_MAX;
  if (limit_ > 0) {
    high_ = limit_ - limit_ / 20;
    if (resident >= high_) {
      *why = "the memory limit of " + BytesText(limit_) +
             " leaves no room for the search: the instance and the search's start take " +
             BytesText(resident) + " of it";
      return false;
    }
    budget = queue_->memory() + (high_ - resident);
    cut_at_ = high_;
  }
  if (fixed_budget_ > 0) budget = std::min(budget, fixed_budget_);
  budget_.store(budget, std::memory_order_relaxed);
  batch_bytes_.store(budget == UINT64_MAX ? 0 : std::max<std::uint64_t>(1, budget / 32),
                     std::memory_order_relaxed);
  return true;
}

std::uint64_t NodeMemory::Resident() {
  const std::uint64_t resident = ResidentBytes();
  std::uint64_t peak = peak_resident_.load(std::memory_order_relaxed);
  while (resident > peak && !peak_resident_.compare_exchange_weak(peak, resident)) {
  }
  return resident;
}

void NodeMemory::Look(std::uint64_t memory) {
  const std::uint64_t resident = Resident();
  if (limit_ == 0 || resident == 0) return;
  const std::uint64_t batch = batch_bytes_.load(std::memory_order_relaxed);
  std::uint64_t budget = budget_.load(std::memory_order_relaxed);
  if (resident > high_) {
    // Cut once for each new height: memory that the nodes sent to disk
    // left the allocator holding is taken again by new nodes before the
    // resident memory grows.
    if (resident > cut_at_) {
      const std::uint64_t over = resident - high_;
      budget = std::max(batch, memory > over ? memory - over : 0);
      cut_at_ = resident;
    }
  } else {
    cut_at_ = high_;
    if (resident + 2 * batch < high_) {
      const std::uint64_t room = memory + (high_ - resident) - batch;
      budget = std::max(budget, room);
    }
  }
  if (fixed_budget_ > 0) budget = std::min(budget, fixed_budget_);
  budget_.store(budget, std::memory_order_relaxed);
}

void NodeMemory::KeepWithin(StopToken* stop) {
  if (budget_.load(std::memory_order_relaxed) == UINT64_MAX) return;
  std::uint64_t memory = queue_->memory();
  const Clock::time_point now = Clock::now();
  if (now >= next_look_.load(std::memory_order_relaxed)) {
    std::unique_lock<std::mutex> look(look_, std::try_to_lock);
    if (look.owns_lock()) {
      next_look_.store(now + kLookEvery, std::memory_order_relaxed);
      Look(memory);
    }
  }
  const std::uint64_t budget = budget_.load(std::memory_order_relaxed);
  const std::uint64_t batch = batch_bytes_.load(std::memory_order_relaxed);
  if (memory > budget) {
    std::unique_lock<std::mutex> moving(moving_, std::try_to_lock);
    if (!moving.owns_lock()) return;
    memory = queue_->memory();
    if (memory <= budget) return;
    if (disk_full_.load(std::memory_order_relaxed)) {
      // The disk may have room again once batches have come back.
      if (files_->disk_bytes() >= disk_at_fault_ / 10 * 9 && disk_at_fault_ > 0) {
        // Memory is spent once the nodes pass what they may hold, or the
        // process what it may.
        const bool spent = (fixed_budget_ > 0 && memory > fixed_budget_) ||
                           (limit_ > 0 && ResidentBytes() >= high_);
        if (spent) stop->Stop(Status::kMemoryLimit);
        return;
      }
      disk_full_.store(false, std::memory_order_relaxed);
    }
    Spill(memory - budget + batch);
    return;
  }
  if (queue_->disk_nodes() > 0 && !disk_full_.load(std::memory_order_relaxed)) {
    std::unique_lock<std::mutex> moving(moving_, std::try_to_lock);
    if (moving.owns_lock()) BringBack(false, stop);
  }
}

void NodeMemory::Fetch(StopToken* stop) {
  std::lock_guard<std::mutex> moving(moving_);
  BringBack(true, stop);
}

bool NodeMemory::Spill(std::uint64_t bytes) {
  // A batch each piece: the batch that comes back, when the open nodes in
  // memory are used up, brings no more than a batch's bytes with it.
  const std::uint64_t piece =
      std::max(kLeastBatchBytes, batch_bytes_.load(std::memory_order_relaxed));
  bool spilled = false;
  std::uint64_t left = bytes;
  while (left > 0) {
    std::vector<std::unique_ptr<OpenNode>> nodes;
    std::uint64_t taken = 0;
    queue_->TakeWorst(std::min(left, piece), &nodes, &taken);
    if (nodes.empty()) break;
    NodeBatch batch;
    std::string why;
    if (!files_->Write(nodes, taken, &batch, &why)) {
      queue_->Returned(std::move(nodes));
      {
        std::lock_guard<std::mutex> lock(fault_mutex_);
        write_fault_ = why;
      }
      disk_at_fault_ = std::max<std::uint64_t>(1, files_->disk_bytes());
      disk_full_.store(true, std::memory_order_relaxed);
      break;
    }
    queue_->Stored(batch);
    spilled = true;
    left -= std::min(left, taken);
  }
  if (!spilled) return false;
  const long long on_disk = queue_->disk_nodes();
  if (on_disk > peak_disk_nodes_.load(std::memory_order_relaxed)) {
    peak_disk_nodes_.store(on_disk, std::memory_order_relaxed);
  }
  const std::uint64_t disk = files_->disk_bytes();
  if (disk > peak_disk_bytes_.load(std::memory_order_relaxed)) {
    peak_disk_bytes_.store(disk, std::memory_order_relaxed);
  }
  ReleaseFreeMemory();
  return true;
}

bool NodeMemory::BringBack(bool any, StopToken* stop) {
  NodeBatch batch;
  const std::uint64_t budget = budget_.load(std::memory_order_relaxed);
  if (!disk_fault().empty() || !queue_->TakeBatch(any, &batch)) return false;
  // Room is made for it: the nodes it holds come before those that go.
  const std::uint64_t memory = queue_->memory();
  if (!any && memory + batch.memory > budget) Spill(memory + batch.memory - budget);
  try {
    queue_->FileBatch(files_->Read(batch));
  } catch (const NodeFileFault& fault) {
    // The batch stays on its way back: its least bound still bounds the
    // covers below its nodes, which the search can no longer see.
    {
      std::lock_guard<std::mutex> lock(fault_mutex_);
      disk_fault_ = fault.what();
    }
    stop->Stop(Status::kInterrupted);
    return false;
  }
  return true;
}

std::uint64_t NodeMemory::disk_bytes() const { return files_->disk_bytes(); }

std::string NodeMemory::disk_fault() const {
  std::lock_guard<std::mutex> lock(fault_mutex_);
  return disk_fault_;
}

std::string NodeMemory::write_fault() const {
  std::lock_guard<std::mutex> lock(fault_mutex_);
  return write_fault_;
}

}  // namespace covsolve::internal
