// The reduction and the sparse matrix it works on: the core keeps an
// optimal cover, and both directions of a matrix come out ascending
// without repeats.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "problem/reduction.h"
#include "problem/sparse_matrix.h"
#include "support/small_instances.h"

namespace {

covsolve::internal::CoverInstance FromSmall(const SmallInstance& small) {
  covsolve::internal::LineLists rows;
  rows.start.push_back(0);
  for (const auto& row : small.rows) {
    rows.entries.insert(rows.entries.end(), row.begin(), row.end());
    rows.start.push_back(rows.entries.size());
  }
  covsolve::internal::CoverInstance instance;
  instance.costs = small.costs;
  instance.matrix = covsolve::internal::MatrixFromRows(static_cast<int>(small.costs.size()), rows);
  return instance;
}

SmallInstance ToSmall(const covsolve::internal::CoverInstance& instance) {
  SmallInstance small;
  small.costs = instance.costs;
  const covsolve::internal::LineLists& rows = instance.matrix.rows;
  for (int r = 0; r < instance.num_rows(); r++) small.rows.emplace_back(rows.begin(r), rows.end(r));
  return small;
}

}  // namespace

TEST(SparseMatrix, RowsGivenInAnyOrderComeOutAscendingWithoutRepeatsBothWays) {
  covsolve::internal::LineLists rows;
  rows.start = {0, 4, 4, 6};
  rows.entries = {3, 0, 3, 1, 2, 0};  // row 0: 3 0 3 1; row 1: none; row 2: 2 0
  const covsolve::internal::SparseMatrix matrix = covsolve::internal::MatrixFromRows(5, rows);
  EXPECT_EQ(matrix.num_rows, 3);
  EXPECT_EQ(matrix.num_cols, 5);
  EXPECT_EQ(matrix.nonzeros(), 5u);
  EXPECT_EQ(matrix.rows.start, (std::vector<std::size_t>{0, 3, 3, 5}));
  EXPECT_EQ(matrix.rows.entries, (std::vector<int>{0, 1, 3, 0, 2}));
  EXPECT_EQ(matrix.cols.start, (std::vector<std::size_t>{0, 2, 3, 4, 5, 5}));
  EXPECT_EQ(matrix.cols.entries, (std::vector<int>{0, 2, 0, 2, 0}));
}

// The reduction keeps an optimal cover: the core's optimum plus the cost of
// the columns it took is the instance's optimum.
TEST(Reduce, KeepsTheOptimum) {
  const SmallGenerator generators[] = {
      {"rows of 1 to 4 columns", 1, 12, 1, 12, 1, 20, 1, 4, false, true, false},
      {"rows of 1 to all columns, costs 0-5", 1, 12, 1, 12, 0, 5, 1, 12, true, true, false},
      {"vertex cover, costs 1-3", 6, 14, 4, 12, 1, 3, 2, 2, false, false, false},
  };
  std::mt19937 random(5);
  for (const SmallGenerator& generator : generators) {
    SCOPED_TRACE(generator.name);
    for (int i = 0; i < 1000 && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = DrawSmallInstance(generator, &random);
      SCOPED_TRACE(SmallInstanceText(instance));
      const covsolve::internal::ReducedInstance reduced = covsolve::internal::Reduce(FromSmall(instance), covsolve::Advanced{}, nullptr);
      ASSERT_EQ(reduced.uncoverable_row, -1);
      for (long long cost : reduced.core.costs) EXPECT_GT(cost, 0);
      const std::optional<long long> core_optimum = BruteForceOptimum(ToSmall(reduced.core));
      ASSERT_TRUE(core_optimum.has_value());
      EXPECT_EQ(*core_optimum + reduced.taken_cost, BruteForceOptimum(instance));
    }
  }
}

// The two ways of the brute force agree: every set of columns, and every
// set of rows (which the tests take for instances of many columns).
TEST(BruteForce, ColumnSetsAndRowSetsAgree) {
  const SmallGenerator generator = {"rows of 1 to 5 columns, costs -3-20", 1, 12, 1, 12, -3, 20,
                                    1, 5, true, true, true};
  std::mt19937 random(12);
  for (int i = 0; i < 2000; i++) {
    const SmallInstance instance = DrawSmallInstance(generator, &random);
    ASSERT_EQ(BruteForceOptimum(instance), OptimumOverRowSetsForTest(instance))
        << SmallInstanceText(instance);
  }
}
