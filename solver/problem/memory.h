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
