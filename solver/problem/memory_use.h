#pragma once

#include <cstdint>
#include <string>

// The memory of this process as the system sees it: what it holds now,
// and what it may hold at most. Read from /proc and the control groups'
// files; 0 where the system does not say.

namespace covsolve::internal {

// The resident memory of this process now, in bytes (/proc/self/statm).
std::uint64_t ResidentBytes();

// The most memory this process may hold: the limit of its memory control
// group (cgroup v2's memory.max, or v1's memory.limit_in_bytes, of its own
// group and of those above it), or the machine's physical memory where
// that is smaller or no limit is set.
std::uint64_t UsableMemory();

// Gives the memory that the allocator holds free back to the system, so
// that the resident memory shows what is in use.
void ReleaseFreeMemory();

// Bytes as a person reads them: "512 bytes", "3.2 MB", "4.0 GB" (powers
// of 1024, one decimal from MB on).
std::string BytesText(std::uint64_t bytes);

}  // namespace covsolve::internal
