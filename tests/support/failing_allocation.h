#pragma once

// For tests of the paths taken when memory runs out: while armed, the next
// `successes` allocations through operator new succeed and every one after
// them throws std::bad_alloc. The test program that links
// failing_allocation.cpp replaces the global operator new for this; the
// library itself has no such hook.
void FailAllocationsAfter(long successes);

// Lets every allocation through again.
void AllowAllocations();

// Makes the allocation `index` from now (0: the next one) fail alone:
// those before and after it succeed.
void FailOneAllocation(long index);

// True when the failure that FailOneAllocation armed has happened.
bool OneAllocationFailed();

// The allocations made through operator new since the program started.
long AllocationsMade();

// Arms the failure for the scope: allocations after `successes` fail
// until the scope ends, whatever way it ends.
struct FailingAllocations {
  explicit FailingAllocations(long successes) { FailAllocationsAfter(successes); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  ~FailingAllocations() { AllowAllocations(); }
};
