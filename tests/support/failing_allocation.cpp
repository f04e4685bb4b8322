#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still allowed while armed; below 0: not armed.
std::atomic<long> allocations_left{-1};
// Allocations before the one that fails alone; below 0: none armed.
std::atomic<long> allocations_before_one{-1};
std::atomic<bool> one_failed{false};
std::atomic<long> allocations_made{0};

// Counts the allocation down to the one that fails alone, which disarms.
void CountTowardsOne() {
  long before = allocations_before_one.load();
  while (before >= 0) {
    if (allocations_before_one.compare_exchange_weak(before, before - 1)) {
      if (before > 0) return;
      one_failed.store(true);
      throw std::bad_alloc();
    }
  }
}

void* Allocate(std::size_t bytes) {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  long left = allocations_left.load();
  while (left >= 0) {
    if (left == 0) throw std::bad_alloc();
    if (allocations_left.compare_exchange_weak(left, left - 1)) break;
  }
  CountTowardsOne();
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void FailAllocationsAfter(long successes) { allocations_left.store(successes); }
void AllowAllocations() {
  allocations_left.store(-1);
  allocations_before_one.store(-1);
}

void FailOneAllocation(long index) {
  one_failed.store(false);
  allocations_before_one.store(index);
}

bool OneAllocationFailed() { return one_failed.load(); }

long AllocationsMade() { return allocations_made.load(); }

// Every form that allocates goes through Allocate, so that every block
// that operator delete frees came from malloc (the sanitizers check that
// each block is freed the way it was taken).
void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
