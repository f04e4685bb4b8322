/*
 * Checks both ends of CheckedMalloc: a zero-size request yields a block to free, an impossible one
 * exits with a message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "classic/memory.h"

TEST(CheckedMalloc, RoomForZeroElementsIsAFreeableBlock) {
  void* block = CheckedMalloc(0, sizeof(int), "nothing");
  ASSERT_NE(block, nullptr);
  std::free(block);
}

TEST(CheckedMalloc, MemoryThatCannotBeHadEndsTheProgramWithAMessage) {
  // With 4-byte ints, 2^58 elements are 2^60 bytes, which still fit a 64-bit size_t.
  const struct {
    std::size_t count;
    const char* why;
  } cases[] = {
      {SIZE_MAX / 2, "the byte count overflows"},
      {std::size_t{1} << 58, "the block is larger than any machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The call runs in a child process, so its exit doesn't end the test run.
    EXPECT_EXIT(CheckedMalloc(c.count, sizeof(int), "the test array"),
                ::testing::ExitedWithCode(EXIT_FAILURE),
                "out of memory: cannot allocate .* for the test array");
  }
}
