// The solver mode's search: its answer against a brute force on thousands
// of small instances from several generators, a table of tiny instances
// with known optima, its limits, and the bound's rounding margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bnb/exact_search.h"
#include "classic/memory.h"
#include "classic/problem_record.h"
#include "lagrange/dual_bound.h"
#include "problem/reduction.h"
#include "problem/sparse_instance.h"
#include "support/small_instances.h"
#include "support/test_support.h"

namespace {

// The instance's lists, freed when they go out of scope.
struct Sparse {
  TSparseInstance instance{};
  explicit Sparse(const SmallInstance& small) { EXPECT_TRUE(SmallSparseInstance(small, &instance)); }
  Sparse(const Sparse&) = delete;
  Sparse& operator=(const Sparse&) = delete;
  ~Sparse() { FreeSparseInstance(&instance); }
};

struct Solved {
  TSolveResult result{};
  Solved() = default;
  Solved(const Solved&) = delete;
  Solved& operator=(const Solved&) = delete;
  ~Solved() { FreeSolveResult(&result); }
  std::vector<int> Cols() const { return {result.Cols, result.Cols + result.NumCols}; }
};

void Solve(const SmallInstance& small, const TSolveSettings& settings, Solved* solved) {
  Sparse sparse(small);
  ASSERT_TRUE(SolveCover(sparse.instance, settings, &solved->result));
}

// "m n / costs / rows" with rows written as lists of 1-based columns.
SmallInstance Parse(const std::vector<long long>& costs, const std::vector<std::vector<int>>& rows) {
  SmallInstance instance{costs, rows};
  for (auto& row : instance.rows) {
    for (int& col : row) col -= 1;
  }
  return instance;
}

}  // namespace

// Every answer is checked: the status, the cost against the brute force,
// the columns against the rows, the bound against the cost.
TEST(SolveCover, FindsTheOptimumOfSmallRandomInstances) {
  constexpr int kInstancesPerGenerator = 1000;
  const SmallGenerator generators[] = {
      {"rows of 1 to all columns, costs 1-100", 14, 14, 1, 100, 0.0, 1.0, false, false, false},
      {"rows of 1 to all columns, unsorted, costs 0-5", 14, 14, 0, 5, 0.0, 1.0, true, false, false},
      {"rows of 1 or 2 columns, costs 1-30", 14, 14, 1, 30, 0.0, 0.15, false, false, false},
      {"rows of half to all columns, costs 1-30", 14, 14, 1, 30, 0.5, 1.0, true, false, false},
      {"rows of 1 to a third, a column copied, costs 0-5", 14, 14, 0, 5, 0.0, 0.34, false, true,
       false},
      {"rows of 1 to a third, costs -5-20", 14, 14, -5, 20, 0.0, 0.34, true, false, false},
      {"a row without columns", 8, 8, 1, 30, 0.0, 0.5, false, false, true},
      {"wide: 6 rows, 16 columns, costs 1-1000", 6, 16, 1, 1000, 0.0, 0.6, true, true, false},
  };
  std::mt19937 random(141214);
  for (const SmallGenerator& generator : generators) {
    SCOPED_TRACE(generator.name);
    for (int i = 0; i < kInstancesPerGenerator && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = DrawSmallInstance(generator, &random);
      SCOPED_TRACE(SmallInstanceText(instance));
      const std::optional<long long> optimum = BruteForceOptimum(instance);
      Solved solved;
      Solve(instance, TSolveSettings{}, &solved);
      const TSolveResult& result = solved.result;

      if (!optimum.has_value()) {
        EXPECT_EQ(result.status, TSolveStatus::kNoCover);
        EXPECT_FALSE(result.has_cover);
        ASSERT_GE(result.uncoverable_row, 0);
        EXPECT_TRUE(instance.rows[result.uncoverable_row].empty());
        continue;
      }
      EXPECT_EQ(result.status, TSolveStatus::kOptimal);
      ASSERT_TRUE(result.has_cover);
      EXPECT_EQ(result.cost, *optimum);
      EXPECT_EQ(result.bound, *optimum);
      EXPECT_EQ(CoverCostOf(instance, solved.Cols()), optimum);
      EXPECT_TRUE(std::is_sorted(result.Cols, result.Cols + result.NumCols));
      EXPECT_GE(result.nodes, 0);
    }
  }
}

TEST(SolveCover, SettlesTinyInstancesWithKnownOptima) {
  const struct {
    const char* what;
    std::vector<long long> costs;
    std::vector<std::vector<int>> rows;  // 1-based columns
    long long optimum;
    std::vector<int> cover;              // 0-based, when it is the only optimum
    bool no_cover;
  } cases[] = {
      {"a single row", {5, 3, 4}, {{1, 2, 3}}, 3, {1}, false},
      {"a single column", {7}, {{1}, {1}, {1}}, 7, {0}, false},
      {"a column that covers everything", {10, 4, 4, 4}, {{1, 2}, {1, 3}, {1, 4}}, 10, {0}, false},
      {"ties: either of two columns", {2, 2}, {{1, 2}}, 2, {}, false},
      {"repeated identical columns", {3, 3, 3, 1}, {{1, 2, 3}, {1, 2, 3, 4}}, 3, {}, false},
      {"zero-cost columns are free", {0, 5, 0}, {{1, 2}, {2, 3}}, 0, {0, 2}, false},
      {"a column listed twice in a row", {4, 6}, {{1, 1, 2}, {2}}, 6, {1}, false},
      {"a row that no column covers", {1, 1}, {{1}, {}, {2}}, 0, {}, true},
      {"no rows at all", {3, 1}, {}, 0, {}, false},
      {"a negative cost is always taken", {-2, 5, 1}, {{2, 3}}, -1, {0, 2}, false},
      {"the greedy's pick is not optimal", {3, 2, 2}, {{1, 2}, {1, 3}}, 3, {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallInstance instance = Parse(c.costs, c.rows);
    Solved solved;
    Solve(instance, TSolveSettings{}, &solved);
    if (c.no_cover) {
      EXPECT_EQ(solved.result.status, TSolveStatus::kNoCover);
      EXPECT_EQ(solved.result.uncoverable_row, 1);
      continue;
    }
    EXPECT_EQ(solved.result.status, TSolveStatus::kOptimal);
    EXPECT_EQ(solved.result.cost, c.optimum);
    EXPECT_EQ(CoverCostOf(instance, solved.Cols()), c.optimum);
    if (!c.cover.empty()) {
      EXPECT_EQ(solved.Cols(), c.cover);
    }
  }
}

namespace {

// An instance whose root does not settle it (found by trying seeds): 40
// rows, 120 columns, rows of 3 to 8 columns, costs 1-100.
SmallInstance NeedsASearch() {
  std::mt19937 random(160);
  SmallInstance instance;
  for (int c = 0; c < 120; c++) instance.costs.push_back(1 + static_cast<long long>(random() % 100));
  for (int r = 0; r < 40; r++) {
    std::vector<int> row;
    const int k = 3 + static_cast<int>(random() % 6);
    while (static_cast<int>(row.size()) < k) {
      const int col = static_cast<int>(random() % 120);
      if (std::find(row.begin(), row.end(), col) == row.end()) row.push_back(col);
    }
    instance.rows.push_back(row);
  }
  return instance;
}

}  // namespace

// A stopped search reports the best cover found, a bound not above it, and
// the limit that stopped it; the same instance without limits is optimal.
TEST(SolveCover, StopsAtItsLimitsWithTheBestCoverAndBound) {
  const SmallInstance instance = NeedsASearch();
  Solved full;
  Solve(instance, TSolveSettings{}, &full);
  ASSERT_EQ(full.result.status, TSolveStatus::kOptimal);
  ASSERT_GT(full.result.nodes, 1) << "the fixture must need a search";

  volatile std::sig_atomic_t interrupted = 1;
  TSolveSettings node_limit;
  node_limit.node_limit = 1;
  TSolveSettings time_limit;
  time_limit.time_limit = 0.0;
  TSolveSettings interrupt;
  interrupt.interrupted = &interrupted;
  const struct {
    const char* what;
    const TSolveSettings* settings;
    TSolveStatus status;
  } cases[] = {
      {"node limit 1: the root alone", &node_limit, TSolveStatus::kNodeLimit},
      {"time limit 0", &time_limit, TSolveStatus::kTimeLimit},
      {"interrupted from the start", &interrupt, TSolveStatus::kInterrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Solved solved;
    Solve(instance, *c.settings, &solved);
    EXPECT_EQ(solved.result.status, c.status);
    EXPECT_LE(solved.result.bound, full.result.cost);
    if (solved.result.has_cover) {
      EXPECT_GE(solved.result.cost, full.result.cost);
      EXPECT_EQ(CoverCostOf(instance, solved.Cols()), solved.result.cost);
      EXPECT_LE(solved.result.bound, solved.result.cost);
    }
  }
  // A node limit that the search does not pass changes nothing, also when
  // it is reached with the last node, nothing being left open.
  for (long long limit : {full.result.nodes, full.result.nodes + 10}) {
    SCOPED_TRACE(testing::Message() << "node limit " << limit);
    TSolveSettings roomy;
    roomy.node_limit = limit;
    Solved solved;
    Solve(instance, roomy, &solved);
    EXPECT_EQ(solved.result.status, TSolveStatus::kOptimal);
    EXPECT_EQ(solved.result.cost, full.result.cost);
    EXPECT_EQ(solved.result.bound, full.result.cost);
  }
}

// Running out of memory at any allocation of the search's own arrays and
// nodes ends it cleanly: SolveCover says so and holds nothing (the
// sanitizer build's leak check). Each allocation in turn is made to fail,
// the first of them first, until a run gets through all of them, which must
// then find the optimum.
TEST(SolveCover, RunningOutOfMemoryLosesNothing) {
  const SmallInstance instance = NeedsASearch();
  Sparse sparse(instance);
  TSolveResult full{};
  ASSERT_TRUE(SolveCover(sparse.instance, TSolveSettings{}, &full));
  long successes = 0;
  for (; successes < 100000; successes++) {
    FailTryAllocationsAfter(successes);
    TSolveResult result{};
    const bool solved = SolveCover(sparse.instance, TSolveSettings{}, &result);
    FailTryAllocationsAfter(-1);
    if (!solved) {
      EXPECT_EQ(result.Cols, nullptr);
      continue;
    }
    EXPECT_EQ(result.status, TSolveStatus::kOptimal);
    EXPECT_EQ(result.cost, full.cost);
    FreeSolveResult(&result);
    break;
  }
  EXPECT_GT(successes, 20) << "the failures must reach the search's nodes";
  FreeSolveResult(&full);
}

// With whole-number costs a cover cheaper than the incumbent costs at most
// incumbent - 1: a bound proves that none exists only when it exceeds that
// by more than its margin.
TEST(CannotImprove, ComparesTheBoundLessItsMarginWithTheIncumbentLessOne) {
  const double tiny = 1e-9;
  const struct {
    double bound, margin, incumbent;
    bool prunes;
  } cases[] = {
      {41.0, 0.0, 42.0, false},             // a cover of 41 may exist
      {41.0 + 1e-6, 1e-9, 42.0, true},      // just above a whole number
      {41.0 + tiny, 2 * tiny, 42.0, false},  // above it, but within the margin
      {41.0 - tiny, 0.0, 42.0, false},      // just below
      {42.0 - tiny, tiny / 2, 42.0, true},  // just below the incumbent itself
      {42.0, 0.0, 42.0, true},
      {1e9, 0.0, HUGE_VAL, false},          // no incumbent yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bound << " less " << c.margin << " against " << c.incumbent);
    EXPECT_EQ(CannotImprove(c.bound, c.margin, c.incumbent), c.prunes);
  }
}

// The margin covers the rounding of L(u): on random subproblems with
// multipliers that no binary fraction holds exactly, the double value lies
// within its margin of the value summed in quadruple precision.
TEST(EvaluateDual, TheMarginCoversTheRoundingError) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 300; trial++) {
    const int rows = 1 + static_cast<int>(random() % 60);
    const int cols = 1 + static_cast<int>(random() % 200);
    std::vector<double> cost(cols);
    std::vector<std::size_t> col_start{0};
    std::vector<int> col_row;
    for (int j = 0; j < cols; j++) {
      cost[j] = static_cast<double>(1 + random() % 1000000);
      for (int i = 0; i < rows; i++) {
        if (random() % 3 == 0) col_row.push_back(i);
      }
      col_start.push_back(col_row.size());
    }
    std::vector<double> u(rows);
    for (double& value : u) value = static_cast<double>(random() % 3000000) / 7.0;
    TDualProblem problem{};
    problem.NumRow = rows;
    problem.NumCol = cols;
    problem.Cost = cost.data();
    problem.ColStart = col_start.data();
    problem.ColRow = col_row.data();
    problem.FixedCost = static_cast<double>(random() % 1000);
    problem.LongestColumn = rows;
    std::vector<double> reduced(cols);
    double margin = 0.0;
    const double value = EvaluateDual(problem, u.data(), reduced.data(), &margin);

    __float128 exact = problem.FixedCost;
    for (double multiplier : u) exact += multiplier;
    for (int j = 0; j < cols; j++) {
      __float128 rc = cost[j];
      for (std::size_t k = col_start[j]; k < col_start[j + 1]; k++) rc -= u[col_row[k]];
      if (rc < 0) exact += rc;
    }
    const double error = std::fabs(static_cast<double>(static_cast<__float128>(value) - exact));
    ASSERT_LE(error, margin) << "trial " << trial;
    EXPECT_LT(margin, 1e-3);
  }
}

// Reduced costs that round to 0 or above while truly below it: every
// column costs 2^31 - 1 and covers every row; one multiplier is that cost,
// the others 1.1e-7, each too small to move the difference it is taken
// from, so every column's reduced cost is computed as 0 where it truly is
// -1.1e-5. Summed over thousands of columns, the true bound lies well below
// the computed one; the margin must reach down to it.
TEST(EvaluateDual, TheMarginCoversReducedCostsRoundedUpToZero) {
  constexpr int kSmallRows = 100;
  constexpr int kCols = 20000;
  const double cost = 2147483647.0;
  const double tiny = 1.1e-7;
  std::vector<double> costs(kCols, cost);
  std::vector<double> u(kSmallRows + 1, tiny);
  u[kSmallRows] = cost;
  std::vector<std::size_t> col_start{0};
  std::vector<int> col_row;
  for (int j = 0; j < kCols; j++) {
    for (int i = 0; i <= kSmallRows; i++) col_row.push_back(i);
    col_start.push_back(col_row.size());
  }
  TDualProblem problem{};
  problem.NumRow = kSmallRows + 1;
  problem.NumCol = kCols;
  problem.Cost = costs.data();
  problem.ColStart = col_start.data();
  problem.ColRow = col_row.data();
  problem.LongestColumn = kSmallRows + 1;
  std::vector<double> reduced(kCols);
  double margin = 0.0;
  const double value = EvaluateDual(problem, u.data(), reduced.data(), &margin);

  __float128 exact = 0;
  for (double multiplier : u) exact += multiplier;
  __float128 rc = cost;
  for (double multiplier : u) rc -= multiplier;
  ASSERT_LT(rc, 0);
  exact += rc * kCols;
  EXPECT_EQ(reduced[0], 0.0) << "the fixture must round the reduced costs up to 0";
  EXPECT_GT(static_cast<double>(static_cast<__float128>(value) - exact), 0.1);
  EXPECT_LE(static_cast<__float128>(value) - margin, exact) << "the margin falls short";
}

// The reduction keeps an optimal cover: the core's optimum plus the cost of
// the columns it took is the instance's optimum.
TEST(ReduceInstance, KeepsTheOptimum) {
  const SmallGenerator generators[] = {
      {"rows of 1 to a third", 12, 12, 1, 20, 0.0, 0.34, false, true, false},
      {"rows of 1 to all columns, costs 0-5", 12, 12, 0, 5, 0.0, 1.0, true, true, false},
  };
  std::mt19937 random(5);
  for (const SmallGenerator& generator : generators) {
    SCOPED_TRACE(generator.name);
    for (int i = 0; i < 1000 && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = DrawSmallInstance(generator, &random);
      SCOPED_TRACE(SmallInstanceText(instance));
      Sparse sparse(instance);
      TReducedInstance reduced{};
      ASSERT_TRUE(ReduceInstance(sparse.instance, &reduced));
      ASSERT_EQ(reduced.UncoverableRow, -1);
      SmallInstance core;
      const TSparseInstance& c = reduced.Core;
      core.costs.assign(c.Cost, c.Cost + c.NumCol);
      for (int r = 0; r < c.NumRow; r++) {
        core.rows.emplace_back(c.RowCol + c.RowStart[r], c.RowCol + c.RowStart[r + 1]);
      }
      const std::optional<long long> core_optimum = BruteForceOptimum(core);
      ASSERT_TRUE(core_optimum.has_value());
      EXPECT_EQ(*core_optimum + reduced.TakenCost, BruteForceOptimum(instance));
      FreeReducedInstance(&reduced);
    }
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
// the solver mode and the batch's search, two exact methods that share no
// bounding code, must agree on every optimum.
TEST(SolveCover, AgreesWithTheBatchOnMediumInstances) {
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
    Solved solved;
    Solve(instance, TSolveSettings{}, &solved);
    ASSERT_EQ(solved.result.status, TSolveStatus::kOptimal);
    EXPECT_EQ(CoverCostOf(instance, solved.Cols()), solved.result.cost);
    EXPECT_EQ(static_cast<float>(solved.result.cost), BatchOptimum(instance));
    if (solved.result.nodes > 1) searched++;
  }
  EXPECT_GT(searched, 30) << "too few instances needed a search to test it";
}
