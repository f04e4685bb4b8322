// The batch's search against a brute force, on thousands of small random
// instances from several generators: the cover it reports must cost the
// optimum, cover every row and add up to the cost it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bnb/incumbent.h"
#include "bnb/search_node.h"
#include "driver/batch.h"
#include "problem/problem_record.h"
#include "support/test_support.h"

namespace {

struct SmallInstance {
  std::vector<int> costs;
  std::vector<std::vector<int>> rows;  // 0-based columns, in the order written
};

std::string Text(const SmallInstance& instance) {
  std::string text = std::to_string(instance.rows.size()) + " " +
                     std::to_string(instance.costs.size()) + "\n";
  for (int cost : instance.costs) text += std::to_string(cost) + " ";
  text += "\n";
  for (const auto& row : instance.rows) {
    text += std::to_string(row.size());
    for (int col : row) text += " " + std::to_string(col + 1);
    text += "\n";
  }
  return text;
}

// The cheapest cover by trying every set of columns; -1 when none covers.
long long BruteForceOptimum(const SmallInstance& instance) {
  const int n = static_cast<int>(instance.costs.size());
  std::vector<uint32_t> rows_of(n, 0);
  for (size_t r = 0; r < instance.rows.size(); r++) {
    for (int col : instance.rows[r]) rows_of[col] |= 1u << r;
  }
  const uint32_t all = (1u << instance.rows.size()) - 1u;
  long long best = -1;
  for (uint32_t set = 0; set < (1u << n); set++) {
    uint32_t covered = 0;
    long long cost = 0;
    for (int col = 0; col < n; col++) {
      if ((set >> col) & 1u) {
        covered |= rows_of[col];
        cost += instance.costs[col];
      }
    }
    if (covered == all && (best < 0 || cost < best)) best = cost;
  }
  return best;
}

// How a generator draws an instance: up to 12 rows and 12 columns, costs
// from one of three ranges, rows of `min_width` to `max_width` (a share of
// the columns) distinct columns, ascending or in the order drawn.
struct Generator {
  const char* name;
  double min_width;  // share of the columns, at least one column
  double max_width;
  bool shuffled;
  bool copies;       // some columns copied from others, cost and rows
};

SmallInstance Draw(const Generator& generator, std::mt19937* random) {
  static const int kCostRanges[][2] = {{0, 5}, {1, 30}, {1, 100}};
  const auto uniform = [random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(*random);
  };
  const int num_rows = uniform(1, 12);
  const int num_cols = uniform(1, 12);
  const auto& range = kCostRanges[uniform(0, 2)];
  SmallInstance instance;
  for (int c = 0; c < num_cols; c++) instance.costs.push_back(uniform(range[0], range[1]));
  const auto width = [num_cols](double share) {
    return std::clamp(static_cast<int>(share * num_cols + 0.5), 1, num_cols);
  };
  std::vector<int> columns(num_cols);
  for (int r = 0; r < num_rows; r++) {
    for (int c = 0; c < num_cols; c++) columns[c] = c;
    std::shuffle(columns.begin(), columns.end(), *random);
    const int k = uniform(width(generator.min_width), width(generator.max_width));
    std::vector<int> row(columns.begin(), columns.begin() + k);
    if (!generator.shuffled) std::sort(row.begin(), row.end());
    instance.rows.push_back(row);
  }
  if (generator.copies && num_cols >= 2) {
    // Column `to` becomes a copy of column `from`: same cost, same rows.
    const int from = uniform(0, num_cols - 1);
    const int to = (from + uniform(1, num_cols - 1)) % num_cols;
    instance.costs[to] = instance.costs[from];
    for (auto& row : instance.rows) {
      const bool has_from = std::find(row.begin(), row.end(), from) != row.end();
      const bool has_to = std::find(row.begin(), row.end(), to) != row.end();
      if (has_from == has_to) continue;
      row.push_back(has_from ? to : from);
      if (!generator.shuffled) std::sort(row.begin(), row.end());
    }
  }
  return instance;
}

struct Solution {
  bool found = false;
  float cost = 0.0f;
  std::vector<int> cols;
};

// Solves the instance loaded in GS as the batch does.
Solution SolveLoaded() {
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TIncumbent best;
  InitIncumbent(&best);
  int max_length = 0;
  BeginCapture();
  SolveLoadedInstance(root, &best, &max_length);
  EndCapture();
  Solution solution{best.Found == 1, best.Cost, {best.Cols, best.Cols + best.NumCols}};
  FreeIncumbent(&best);
  return solution;
}

}  // namespace

TEST(SearchAgainstBruteForce, ReportsAnOptimalCoverOfSmallRandomInstances) {
  constexpr int kInstancesPerGenerator = 1000;
  const Generator generators[] = {
      {"rows of 1 to all columns, ascending", 0.0, 1.0, false, false},
      {"rows of 1 to all columns, unsorted", 0.0, 1.0, true, false},
      {"rows of 1 or 2 columns", 0.0, 0.17, false, false},
      {"rows of half to all columns", 0.5, 1.0, true, false},
      {"rows of 1 to a third, a column copied", 0.0, 0.34, false, true},
  };
  std::mt19937 random(20261214);
  for (const Generator& generator : generators) {
    SCOPED_TRACE(generator.name);
    // The first instance that fails is the one reported.
    for (int i = 0; i < kInstancesPerGenerator && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = Draw(generator, &random);
      const std::string text = Text(instance);
      SCOPED_TRACE(text);
      const long long optimum = BruteForceOptimum(instance);
      ASSERT_GE(optimum, 0) << "every row has a column";
      ReleaseGSAtExit release;
      ASSERT_TRUE(LoadInstanceText(text));

      const Solution solution = SolveLoaded();

      ASSERT_TRUE(solution.found);
      EXPECT_EQ(solution.cost, static_cast<float>(optimum));
      long long cost = 0;
      std::vector<bool> covered(instance.rows.size(), false);
      for (int col : solution.cols) {
        cost += instance.costs[col];
        for (size_t r = 0; r < instance.rows.size(); r++) {
          const auto& row = instance.rows[r];
          if (std::find(row.begin(), row.end(), col) != row.end()) covered[r] = true;
        }
      }
      EXPECT_EQ(cost, optimum) << "the columns shown do not add up to the optimum";
      EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << "a row is left uncovered";
      EXPECT_TRUE(std::is_sorted(solution.cols.begin(), solution.cols.end()));
    }
  }
}
