#include "classic/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Fallible allocations still allowed to succeed; negative: no limit.
long try_allocations_left = -1;
// Bytes handed out by the fallible allocations, for TakeTryAllocatedBytes.
unsigned long long try_allocated_bytes = 0;

// The byte count of `count` elements, false when it does not fit a size_t.
bool ByteCount(std::size_t count, std::size_t element_size, std::size_t* bytes) {
  if (element_size != 0 && count > SIZE_MAX / element_size) return false;
  *bytes = count * element_size;
  return true;
}

// Whether a fallible allocation may go ahead; counts it when it may.
bool TryAllowed() {
  if (try_allocations_left < 0) return true;
  if (try_allocations_left == 0) return false;
  try_allocations_left--;
  return true;
}

// malloc(0) may return null; one byte keeps "empty" distinct from "failed".
void* RawMalloc(std::size_t count, std::size_t element_size) {
  std::size_t bytes = 0;
  if (!ByteCount(count, element_size, &bytes)) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* Granted(void* block, std::size_t count, std::size_t element_size) {
  if (block != nullptr) try_allocated_bytes += count * element_size;
  return block;
}

}  // namespace

void* CheckedMalloc(std::size_t count, std::size_t element_size, const char* what) {
  void* block = RawMalloc(count, element_size);
  if (block == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nout of memory: cannot allocate %zu elements of %zu bytes for %s\n",
                 count, element_size, what);
    std::exit(EXIT_FAILURE);
  }
  return block;
}

void* TryMalloc(std::size_t count, std::size_t element_size) {
  if (!TryAllowed()) return nullptr;
  return Granted(RawMalloc(count, element_size), count, element_size);
}

void* TryCalloc(std::size_t count, std::size_t element_size) {
  if (!TryAllowed()) return nullptr;
  std::size_t bytes = 0;
  if (!ByteCount(count, element_size, &bytes)) return nullptr;
  return Granted(bytes == 0 ? std::calloc(1, 1) : std::calloc(count, element_size), count,
                 element_size);
}

void* TryRealloc(void* block, std::size_t count, std::size_t element_size) {
  if (!TryAllowed()) return nullptr;
  std::size_t bytes = 0;
  if (!ByteCount(count, element_size, &bytes)) return nullptr;
  return Granted(std::realloc(block, bytes == 0 ? 1 : bytes), count, element_size);
}

void FailTryAllocationsAfter(long successes) { try_allocations_left = successes; }

unsigned long long TakeTryAllocatedBytes() {
  const unsigned long long bytes = try_allocated_bytes;
  try_allocated_bytes = 0;
  return bytes;
}
