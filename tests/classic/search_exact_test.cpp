// The batch's search against a brute force, on thousands of small random
// instances from several generators: the cover it reports must cost the
// optimum, cover every row and add up to the cost it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "classic/batch.h"
#include "classic/incumbent.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "support/small_instances.h"
#include "support/test_support.h"

TEST(SearchAgainstBruteForce, ReportsAnOptimalCoverOfSmallRandomInstances) {
  constexpr int kInstancesPerGenerator = 1000;
  // Costs 0-5, 1-30 and 1-100, in turn.
  const SmallGenerator generators[] = {
      {"rows of 1 to all columns, ascending, costs 0-5", 12, 12, 0, 5, 0.0, 1.0, false, false, false},
      {"rows of 1 to all columns, unsorted, costs 1-30", 12, 12, 1, 30, 0.0, 1.0, true, false, false},
      {"rows of 1 or 2 columns, costs 1-100", 12, 12, 1, 100, 0.0, 0.17, false, false, false},
      {"rows of half to all columns, costs 1-30", 12, 12, 1, 30, 0.5, 1.0, true, false, false},
      {"rows of 1 to a third, a column copied, costs 0-5", 12, 12, 0, 5, 0.0, 0.34, false, true,
       false},
      {"rows of 1 to a third, a column copied, costs 1-100", 12, 12, 1, 100, 0.0, 0.34, true, true,
       false},
  };
  std::mt19937 random(20261214);
  for (const SmallGenerator& generator : generators) {
    SCOPED_TRACE(generator.name);
    // The first instance that fails is the one reported.
    for (int i = 0; i < kInstancesPerGenerator && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = DrawSmallInstance(generator, &random);
      const std::string text = SmallInstanceText(instance);
      SCOPED_TRACE(text);
      const std::optional<long long> optimum = BruteForceOptimum(instance);
      ASSERT_TRUE(optimum.has_value()) << "every row has a column";
      ReleaseGSAtExit release;
      ASSERT_TRUE(LoadInstanceText(text));

      const BatchSolution solution = SolveAsTheBatch();

      ASSERT_TRUE(solution.found);
      EXPECT_EQ(solution.cost, static_cast<float>(*optimum));
      EXPECT_EQ(CoverCostOf(instance, solution.cols), optimum)
          << "the columns shown do not cover every row at the optimum's cost";
      EXPECT_TRUE(std::is_sorted(solution.cols.begin(), solution.cols.end()));
    }
  }
}
