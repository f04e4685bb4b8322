// The batch's search against a brute force, on thousands of small random
// instances from several generators, most of which the root cannot
// settle: the cover it reports must cost the optimum, cover every row and
// add up to the cost it shows.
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
  // Drawn so that the root's bound cannot settle most of them alone;
  // `searched` is how many of a generator's instances must need the search
  // (about half of what they do).
  const struct {
    SmallGenerator generator;
    int searched;
  } generators[] = {
      {{"vertex cover: rows of 2 columns, unit costs", 16, 24, 8, 12, 1, 1, 2, 2, false, false,
        false}, 250},
      {{"rows of 3 from a pool of 8 to 12 columns, costs 1-3", 16, 24, 8, 12, 1, 3, 3, 3, false,
        false, false}, 250},
      {{"rows of 2 to 4 columns, unsorted, costs 1-100", 16, 24, 8, 12, 1, 100, 2, 4, true, false,
        false}, 250},
      {{"rows of 1 to all columns, ascending, costs 0-5", 1, 12, 1, 12, 0, 5, 1, 12, false, false,
        false}, 50},
      {{"rows of 2 to 4 columns, a column copied, costs 0-5", 16, 24, 8, 12, 0, 5, 2, 4, false,
        true, false}, 100},
      {{"rows of 1 to 4 columns, a column copied, costs 1-100", 1, 12, 1, 12, 1, 100, 1, 4, true,
        true, false}, 150},
  };
  std::mt19937 random(20261214);
  for (const auto& drawn : generators) {
    const SmallGenerator& generator = drawn.generator;
    SCOPED_TRACE(generator.name);
    int at_root = 0;
    int searched = 0;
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
      (solution.sons == 0 ? at_root : searched)++;
    }
    std::printf("%s: %d at the root, %d by the search\n", generator.name, at_root, searched);
    EXPECT_GE(searched, drawn.searched) << "too few instances reach the search";
  }
}
