/*
 * Allocates for the array helpers, bringing an overflowing size and a failed malloc to one null
 * check that ends the program.
 */
#include "problem/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

void* CheckedMalloc(std::size_t count, std::size_t element_size, const char* what) {
  void* block = nullptr;
  // Dividing avoids wraparound: with a 64-bit size_t, 2^62 elements of 4 bytes would multiply to
  // 0.
  const bool overflows = element_size != 0 && count > SIZE_MAX / element_size;
  if (!overflows) {
    const std::size_t bytes = count * element_size;
    // malloc(0) may return null; one byte keeps "empty" distinct from "failed".
    block = std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (block == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nout of memory: cannot allocate %zu elements of %zu bytes for %s\n",
                 count, element_size, what);
    std::exit(EXIT_FAILURE);
  }
  return block;
}
