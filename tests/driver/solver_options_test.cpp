// The command line's parse when memory runs out: that is not a usage
// error (status 2, "nothing solved") but a failed run, so the parse lets
// std::bad_alloc through for SolverModeMain to end with status 1.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "driver/solver_options.h"
#include "support/failing_allocation.h"

TEST(SolverOptions, MemoryThatRunsOutWhileParsingIsNotAUsageError) {
  std::vector<std::string> words = {"covsolve", "--time-limit", "10", "--threads=2",
                                    "--solutions", "out", "a.txt", "b.txt", "c.txt", "--", "-d.txt"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  int failed = 0;
  for (long successes = 0;; successes++) {
    SCOPED_TRACE(testing::Message() << successes << " allocations let through");
    CommandLine options;
    ParseOutcome outcome = ParseOutcome::kUsageError;
    bool ran_out = false;
    {
      FailingAllocations failing(successes);
      try {
        outcome = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &options);
      } catch (const std::bad_alloc&) {
        ran_out = true;
      }
    }
    if (!ran_out) {
      EXPECT_EQ(outcome, ParseOutcome::kRun);
      EXPECT_EQ(options.files.size(), 4u);
      break;
    }
    failed++;
  }
  EXPECT_GT(failed, 0) << "the parse must allocate, so that the failures reach it";
}
