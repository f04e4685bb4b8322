// The batch's search against a brute force, on thousands of small random
// instances from several generators, most of which the root cannot
// settle: the cover it reports must cost the optimum, cover every row and
// add up to the cost it shows; and against the library's search on
// instances too large for the brute force.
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
#include "covsolve/covsolve.h"
#include "support/batch_support.h"
#include "support/small_instances.h"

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

namespace {

// The batch's search on the instance, through its file text: its cover's cost.
float BatchOptimum(const SmallInstance& instance) {
  ReleaseGSAtExit release;
  EXPECT_TRUE(LoadInstanceText(SmallInstanceText(instance)));
  const BatchSolution solution = SolveAsTheBatch();
  return solution.found ? solution.cost : -1.0f;
}

}  // namespace

// Instances too large for the brute force, where the search has work to do:
// the library and the batch's search, two exact methods that share no
// bounding code, must agree on every optimum.
TEST(SearchAgainstTheLibrary, AgreesOnMediumInstances) {
  std::mt19937 random(31);
  int searched = 0;
  for (int i = 0; i < 300 && !::testing::Test::HasFailure(); i++) {
    SmallInstance instance;
    const int rows = 30 + static_cast<int>(random() % 31);
    const int cols = 60 + static_cast<int>(random() % 91);
    const int shortest = 2 + static_cast<int>(random() % 2);
    const int longest = shortest + 2 + static_cast<int>(random() % 5);
    for (int c = 0; c < cols; c++) instance.costs.push_back(1 + static_cast<long long>(random() % 100));
    for (int r = 0; r < rows; r++) {
      std::vector<int> row;
      const int k = shortest + static_cast<int>(random() % (longest - shortest + 1));
      while (static_cast<int>(row.size()) < k) {
        const int col = static_cast<int>(random() % cols);
        if (std::find(row.begin(), row.end(), col) == row.end()) row.push_back(col);
      }
      instance.rows.push_back(row);
    }
    SCOPED_TRACE(SmallInstanceText(instance));
    covsolve::Options options;
    options.threads = 1 + i % 4;
    const covsolve::Result result = covsolve::Solve(ToInstance(instance), options);
    ASSERT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(CoverCostOf(instance, result.columns), result.cost);
    EXPECT_EQ(static_cast<float>(result.cost), BatchOptimum(instance));
    if (result.nodes > 1) searched++;
  }
  EXPECT_GT(searched, 30) << "too few instances needed a search to test it";
}
