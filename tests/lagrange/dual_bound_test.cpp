// The Lagrangian bound's rounding margin: the pruning test that subtracts
// it, and the margin against the value summed in quadruple precision; and
// runs over a pricing set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include "lagrange/dual_bound.h"
#include "problem/sparse_matrix.h"
#include "support/dual_problem_view.h"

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
    EXPECT_EQ(covsolve::internal::CannotImprove(c.bound, c.margin, c.incumbent), c.prunes);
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
    covsolve::internal::DualProblem problem{};
    problem.num_rows = rows;
    problem.num_cols = cols;
    problem.cost = cost.data();
    problem.col_start = col_start.data();
    problem.col_rows = col_row.data();
    problem.fixed_cost = static_cast<double>(random() % 1000);
    problem.longest_column = rows;
    std::vector<double> reduced(cols);
    double margin = 0.0;
    const double value = covsolve::internal::EvaluateDual(problem, u.data(), reduced.data(), &margin);

    __float128 exact = problem.fixed_cost;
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
// column costs 2^31 - 1 and covers every row; the first four multipliers
// are a quarter of that cost each, the others 2.5e-8, each too small to move
// the partial sum of multipliers it is added to (each partial sum starts
// with a quarter), so every column's reduced cost is computed as 0 where
// it truly is -1e-5. Summed
// over thousands of columns, the true bound lies well below the computed
// one; the margin must reach down to it.
TEST(EvaluateDual, TheMarginCoversReducedCostsRoundedUpToZero) {
  constexpr int kLargeRows = 4;
  constexpr int kSmallRows = 400;
  constexpr int kRows = kLargeRows + kSmallRows;
  constexpr int kCols = 20000;
  const double cost = 2147483647.0;
  const double tiny = 2.5e-8;
  std::vector<double> costs(kCols, cost);
  std::vector<double> u(kRows, tiny);
  for (int i = 0; i < kLargeRows; i++) u[i] = cost / kLargeRows;
  std::vector<std::size_t> col_start{0};
  std::vector<int> col_row;
  for (int j = 0; j < kCols; j++) {
    for (int i = 0; i < kRows; i++) col_row.push_back(i);
    col_start.push_back(col_row.size());
  }
  covsolve::internal::DualProblem problem{};
  problem.num_rows = kRows;
  problem.num_cols = kCols;
  problem.cost = costs.data();
  problem.col_start = col_start.data();
  problem.col_rows = col_row.data();
  problem.longest_column = kRows;
  std::vector<double> reduced(kCols);
  double margin = 0.0;
  const double value = covsolve::internal::EvaluateDual(problem, u.data(), reduced.data(), &margin);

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

namespace {

// A random problem of `rows` rows and `cols` columns of 2 to 6 rows each,
// costs 1-10: many columns per row, as the crew-scheduling instances have.
struct RandomProblem {
  std::vector<double> cost;
  covsolve::internal::LineLists cols;
  covsolve::internal::LineLists rows;
  covsolve::internal::DualProblem View() const {
    covsolve::internal::DualProblem problem = DualProblemOf(cols, rows, cost);
    problem.longest_column = 6;
    return problem;
  }
};

RandomProblem DrawProblem(int num_rows, int num_cols, std::mt19937* random) {
  RandomProblem problem;
  problem.cols.start.push_back(0);
  for (int j = 0; j < num_cols; j++) {
    problem.cost.push_back(static_cast<double>(1 + (*random)() % 10));
    std::vector<int> col;
    const int length = 2 + static_cast<int>((*random)() % 5);
    while (static_cast<int>(col.size()) < length) {
      const int row = static_cast<int>((*random)() % static_cast<unsigned>(num_rows));
      if (std::find(col.begin(), col.end(), row) == col.end()) col.push_back(row);
    }
    std::sort(col.begin(), col.end());
    problem.cols.entries.insert(problem.cols.entries.end(), col.begin(), col.end());
    problem.cols.start.push_back(problem.cols.entries.size());
  }
  problem.rows = covsolve::internal::Transpose(problem.cols, num_rows);
  return problem;
}

}  // namespace

// A run over a pricing set re-prices every column now and then and takes
// only those full evaluations as bounds: its bound holds (the full
// Lagrangian value at its multipliers, within the margin), its reduced
// costs are every column's, and it comes close to the bound of a run that
// steps over every column.
TEST(RunDual, APricingSetGivesABoundThatHoldsForEveryColumn) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 20; trial++) {
    const RandomProblem drawn = DrawProblem(40, 2000, &random);
    const covsolve::internal::DualProblem problem = drawn.View();
    const std::atomic<double> no_cutoff{HUGE_VAL};
    const std::atomic<double> target{10.0};  // about a cover's cost
    covsolve::internal::DualSettings settings{};
    settings.max_iterations = 1500;
    settings.step_factor = 2.0;
    settings.min_step_factor = 0.002;
    settings.stall_limit = 20;
    settings.cutoff = &no_cutoff;
    settings.target = &target;
    const auto run = [&](int priced_per_row, std::vector<double>* u, std::vector<double>* rc) {
      covsolve::internal::DualSettings with = settings;
      with.priced_per_row = priced_per_row;
      with.pricing_interval = priced_per_row > 0 ? 20 : 0;
      u->assign(40, 0.0);
      rc->assign(2000, 0.0);
      covsolve::internal::DualWorkspace workspace(40, 2000);
      covsolve::internal::DualOutcome outcome{};
      covsolve::internal::RunDual(problem, with, u->data(), rc->data(), &workspace, &outcome);
      return outcome;
    };
    std::vector<double> core_u, core_rc, full_u, full_rc;
    const covsolve::internal::DualOutcome core = run(8, &core_u, &core_rc);
    const covsolve::internal::DualOutcome full = run(0, &full_u, &full_rc);
    std::vector<double> check_rc(2000);
    double margin = 0.0;
    const double value = covsolve::internal::EvaluateDual(problem, core_u.data(), check_rc.data(), &margin);
    EXPECT_EQ(value, core.bound) << "trial " << trial;
    EXPECT_EQ(check_rc, core_rc);
    EXPECT_GE(core.bound, full.bound - 0.02 * std::fabs(full.bound)) << "trial " << trial;
  }
}
