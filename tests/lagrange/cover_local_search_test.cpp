// The local search for cheaper covers: what it returns is always a cover no
// dearer than the one it started from, never below the brute-force optimum,
// and on triple systems (unit costs) the optimum itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "lagrange/cover_local_search.h"
#include "problem/sparse_matrix.h"
#include "support/small_instances.h"

namespace {

using covsolve::internal::SparseMatrix;
using covsolve::internal::CoverLocalSearch;

SparseMatrix MatrixOf(const SmallInstance& instance) {
  covsolve::internal::LineLists rows;
  rows.start.push_back(0);
  for (const std::vector<int>& row : instance.rows) {
    rows.entries.insert(rows.entries.end(), row.begin(), row.end());
    rows.start.push_back(rows.entries.size());
  }
  return covsolve::internal::MatrixFromRows(static_cast<int>(instance.costs.size()), rows);
}

bool Covers(const SmallInstance& instance, const std::vector<int>& cols) {
  return CoverCostOf(instance, cols).has_value();
}

std::vector<int> AllColumns(const SmallInstance& instance) {
  std::vector<int> cols(instance.costs.size());
  for (std::size_t j = 0; j < cols.size(); j++) cols[j] = static_cast<int>(j);
  return cols;
}

// Steiner triple systems, from the whole column set: the one on the 15
// non-zero vectors of GF(2)^4 (lines {a, b, a xor b}) and the affine plane
// of order 3 reach their brute-force optimum; the one on 81 points (the
// plane tripled twice) reaches 61, the optimum the literature proved, in
// 100 swaps a column (with the losses of the cover's columns not kept up
// to date as a row's count goes to or from 1, 65 and 72).
TEST(CoverLocalSearch, ReachesTheOptimumOfTripleSystems) {
  struct Case {
    const char* name;
    SmallInstance system;
    long long optimum;
  };
  const SmallInstance fifteen = TripleSystemOnFifteenPoints();
  const SmallInstance plane = AffinePlaneOfOrderThree();
  const Case cases[] = {
      {"15 points", fifteen, *BruteForceOptimum(fifteen)},
      {"9 points", plane, *BruteForceOptimum(plane)},
      {"81 points", TripledTripleSystem(TripledTripleSystem(plane)), 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(std::all_of(c.system.rows.begin(), c.system.rows.end(),
                            [](const std::vector<int>& row) { return row.size() == 3; }));
    CoverLocalSearch settings;
    settings.swaps = 100 * static_cast<long long>(c.system.costs.size()) + 2000;
    const std::vector<int> found = covsolve::internal::SearchCheaperCover(
        MatrixOf(c.system), c.system.costs, AllColumns(c.system), settings);
    EXPECT_TRUE(Covers(c.system, found));
    EXPECT_EQ(static_cast<long long>(found.size()), c.optimum);
  }
}

// Random instances, rows of a single column among them, from the whole
// column set: always a cover, never below the optimum, nearly always the
// optimum; and the search ends at its target, be it the optimum or the
// cost it starts from.
struct RandomCase {
  SmallGenerator generator;
  int least_reached;  // of 300 instances
};
const RandomCase kRandomCases[] = {
    {{"unit costs", 1, 16, 1, 16, 1, 1, 1, 5, true, true, false}, 290},
    {{"costs 1 to 9", 1, 16, 1, 16, 1, 9, 1, 5, true, true, false}, 290},
};

TEST(CoverLocalSearch, ReturnsCoversNoCheaperThanTheOptimumAndStopsAtTheTarget) {
  for (const RandomCase& c : kRandomCases) {
    SCOPED_TRACE(c.generator.name);
    std::mt19937 random(2026);
    int reached = 0;
    for (int trial = 0; trial < 300; trial++) {
      const SmallInstance instance = DrawSmallInstance(c.generator, &random);
      const std::optional<long long> optimum = BruteForceOptimum(instance);
      if (!optimum) continue;
      SCOPED_TRACE(SmallInstanceText(instance));
      CoverLocalSearch settings;
      settings.swaps = 500;
      settings.seed = static_cast<unsigned>(trial);
      const SparseMatrix matrix = MatrixOf(instance);
      const std::vector<int> all = AllColumns(instance);
      const std::vector<int> found =
          covsolve::internal::SearchCheaperCover(matrix, instance.costs, all, settings);
      const std::optional<long long> cost = CoverCostOf(instance, found);
      ASSERT_TRUE(cost.has_value());
      EXPECT_GE(*cost, *optimum);
      EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
      reached += *cost == *optimum;
      // A target of the optimum's cost ends the search there.
      settings.target = *optimum;
      settings.swaps = 1000000;
      EXPECT_EQ(CoverCostOf(instance, covsolve::internal::SearchCheaperCover(matrix, instance.costs, all,
                                                                   settings)),
                *optimum);
      // And one of the cost it starts from, at once.
      settings.target = *CoverCostOf(instance, all);
      EXPECT_EQ(covsolve::internal::SearchCheaperCover(matrix, instance.costs, all, settings), all);
    }
    EXPECT_GE(reached, c.least_reached);
  }
}

// Over a part of the columns: a random half of them, and the cover it
// starts from (that half and, for each row it leaves uncovered, one column
// of the row). What comes back is a cover of those columns alone, never
// below their brute-force optimum, nearly always at it.
TEST(CoverLocalSearch, SearchesAmongThePartOfTheColumnsGiven) {
  for (const RandomCase& c : kRandomCases) {
    SCOPED_TRACE(c.generator.name);
    std::mt19937 random(2027);
    int reached = 0;
    for (int trial = 0; trial < 300; trial++) {
      const SmallInstance instance = DrawSmallInstance(c.generator, &random);
      if (!BruteForceOptimum(instance)) continue;
      SCOPED_TRACE(SmallInstanceText(instance));
      std::vector<int> among;
      for (int col : AllColumns(instance)) {
        if (random() % 2 == 0) among.push_back(col);
      }
      std::vector<int> start = among;
      for (const std::vector<int>& row : instance.rows) {
        if (std::none_of(row.begin(), row.end(), [&start](int col) {
              return std::find(start.begin(), start.end(), col) != start.end();
            })) {
          start.push_back(row[0]);
        }
      }
      // The instance of the start's columns alone, numbered by their place.
      std::sort(start.begin(), start.end());
      SmallInstance part;
      for (int col : start) part.costs.push_back(instance.costs[col]);
      for (const std::vector<int>& row : instance.rows) {
        part.rows.emplace_back();
        for (int col : row) {
          const auto at = std::find(start.begin(), start.end(), col);
          if (at != start.end()) part.rows.back().push_back(static_cast<int>(at - start.begin()));
        }
      }
      CoverLocalSearch settings;
      settings.swaps = 500;
      settings.seed = static_cast<unsigned>(trial);
      const std::vector<int> found = covsolve::internal::SearchCheaperCoverAmong(
          MatrixOf(instance), instance.costs, start, among, settings);
      EXPECT_TRUE(std::includes(start.begin(), start.end(), found.begin(), found.end()));
      const std::optional<long long> cost = CoverCostOf(instance, found);
      ASSERT_TRUE(cost.has_value());
      const long long optimum = *BruteForceOptimum(part);
      EXPECT_GE(*cost, optimum);
      reached += *cost == optimum;
    }
    EXPECT_GE(reached, c.least_reached);
  }
}

// No swap is made when the search is told to stop at once, or when what
// it is given covers no row it must: the columns come back as given.
TEST(CoverLocalSearch, ReturnsTheStartWhenStoppedOrGivenNoCover) {
  SmallInstance instance;
  instance.costs.assign(4, 1);
  instance.rows = {{0, 1}, {1, 2}, {2, 3}};
  const SparseMatrix matrix = MatrixOf(instance);
  CoverLocalSearch stopped;
  stopped.swaps = 100;
  covsolve::internal::StopToken stop;
  stop.Stop(covsolve::Status::kInterrupted);
  stopped.stop = &stop;
  EXPECT_EQ(covsolve::internal::SearchCheaperCover(matrix, instance.costs, {3, 0, 1, 2, 0}, stopped),
            (std::vector<int>{0, 1, 2, 3}));
  CoverLocalSearch settings;
  settings.swaps = 100;
  EXPECT_EQ(covsolve::internal::SearchCheaperCover(matrix, instance.costs, {3}, settings),
            std::vector<int>{3});
  const std::vector<int> smaller =
      covsolve::internal::SearchCheaperCover(matrix, instance.costs, {0, 1, 2, 3}, settings);
  EXPECT_EQ(smaller.size(), 2u);
  EXPECT_TRUE(Covers(instance, smaller));
}

}  // namespace
