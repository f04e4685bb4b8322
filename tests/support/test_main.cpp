#include <gtest/gtest.h>

#include "support/test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Standard input starts empty: a key read that a test did not expect ends
  // at once instead of waiting for a terminal.
  FeedStdin("");
  return RUN_ALL_TESTS();
}
