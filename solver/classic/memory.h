#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>

// Allocates room for `count` elements of `element_size` bytes with malloc.
// Room for zero elements is a valid allocation that free accepts. When the
// memory cannot be had, prints one line naming `what` to standard error and
// ends the program with a non-zero status: callers never see a null pointer.
void* CheckedMalloc(std::size_t count, std::size_t element_size, const char* what);

// Typed form of CheckedMalloc; `count` is never negative.
template <typename T>
T* NewArray(int count, const char* what) {
  assert(count >= 0);
  return static_cast<T*>(CheckedMalloc(static_cast<std::size_t>(count), sizeof(T), what));
}

// A new array holding the first `count` elements of `source`.
template <typename T>
T* NewCopy(const T* source, int count, const char* what) {
  T* copy = NewArray<T>(count, what);
  if (count > 0) std::memcpy(copy, source, sizeof(T) * static_cast<std::size_t>(count));
  return copy;
}

// The fallible allocations, for memory whose size the instance file decides:
// null when the block cannot be had (or its byte count overflows), and the
// caller gives up that instance alone. Room for zero elements is a valid
// block, as with CheckedMalloc. TryCalloc's block is zero-filled; TryRealloc
// leaves `block` as it was when it fails.
void* TryMalloc(std::size_t count, std::size_t element_size);
void* TryCalloc(std::size_t count, std::size_t element_size);
void* TryRealloc(void* block, std::size_t count, std::size_t element_size);

template <typename T>
T* TryNewArray(std::size_t count) {
  return static_cast<T*>(TryMalloc(count, sizeof(T)));
}

template <typename T>
T* TryNewZeroed(std::size_t count) {
  return static_cast<T*>(TryCalloc(count, sizeof(T)));
}

// For tests of the failure paths: the next `successes` fallible
// allocations succeed as usual and every one after them fails, until the
// next call; a negative count lets them all through again (the default).
// CheckedMalloc is not affected.
void FailTryAllocationsAfter(long successes);

// For tests of the size estimates: the bytes that the fallible allocations
// have handed out since the last call (a TryRealloc counts its new size;
// room for zero elements counts 0), and the count starts again from 0.
unsigned long long TakeTryAllocatedBytes();
