// The greedy cover from multipliers: the columns taken in the order its
// rule gives, the redundant ones dropped, on instances whose scores tie
// often.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lagrange/cover_heuristic.h"
#include "problem/sparse_matrix.h"
#include "support/dual_problem_view.h"

namespace {

struct Greedy {
  std::vector<int> order;   // the columns as they were taken
  std::vector<int> kept;    // those left after the redundant ones are dropped
  double cost = HUGE_VAL;
};

// The greedy by its definition, one scan of every column a step: the
// column of least (score, column) among those with rows not yet covered,
// where the score is the column's gain (its cost less the multipliers of
// its rows not yet covered, as the reduced cost `rc` starts it) per such
// row when positive, times their number when not; then, dearest first
// (the lower column on ties), each column whose rows the others all cover
// is dropped.
Greedy GreedyByDefinition(const covsolve::internal::LineLists& cols, const covsolve::internal::LineLists& rows,
                          const std::vector<double>& cost, const std::vector<double>& u,
                          const std::vector<double>& rc) {
  const int n = cols.lines();
  std::vector<double> gain = rc;
  std::vector<int> fresh(static_cast<std::size_t>(n));
  for (int j = 0; j < n; j++) fresh[j] = static_cast<int>(cols.size(j));
  std::vector<int> cover(static_cast<std::size_t>(rows.lines()), 0);
  int uncovered = rows.lines();
  Greedy greedy;
  const auto score = [&](int j) { return gain[j] > 0.0 ? gain[j] / fresh[j] : gain[j] * fresh[j]; };
  while (uncovered > 0) {
    int best = -1;
    for (int j = 0; j < n; j++) {
      if (fresh[j] == 0) continue;
      if (best < 0 || score(j) < score(best)) best = j;  // ascending: the lower column on ties
    }
    if (best < 0) return greedy;
    greedy.order.push_back(best);
    for (const int* row = cols.begin(best); row != cols.end(best); ++row) {
      if (cover[*row]++ > 0) continue;
      uncovered--;
      for (const int* other = rows.begin(*row); other != rows.end(*row); ++other) {
        fresh[*other]--;
        gain[*other] += u[*row];
      }
    }
  }
  std::vector<int> dearest = greedy.order;
  std::sort(dearest.begin(), dearest.end(),
            [&cost](int a, int b) { return cost[a] > cost[b] || (cost[a] == cost[b] && a < b); });
  greedy.cost = 0.0;
  for (int j : dearest) {
    const bool redundant =
        std::all_of(cols.begin(j), cols.end(j), [&cover](int row) { return cover[row] >= 2; });
    if (redundant) {
      for (const int* row = cols.begin(j); row != cols.end(j); ++row) cover[*row]--;
      continue;
    }
    greedy.kept.push_back(j);
    greedy.cost += cost[j];
  }
  return greedy;
}

}  // namespace

// Multipliers and costs drawn from a few values, so that scores tie often
// and columns are filed again many times; instances from a handful of
// columns (a heap of one or two) to a few hundred, some of whose rows no
// column covers. With and without the reduced costs at hand.
TEST(GreedyCover, TakesTheColumnsItsRuleGivesInOrder) {
  std::mt19937 random(11);
  const std::vector<double> u_values = {0.0, 0.25, 0.5, 1.0, 1.5};
  for (int trial = 0; trial < 200; trial++) {
    SCOPED_TRACE(trial);
    const int num_rows = 1 + static_cast<int>(random() % 40);
    const int num_cols = 1 + static_cast<int>(random() % (trial < 50 ? 6 : 300));
    covsolve::internal::LineLists cols;
    cols.start.push_back(0);
    std::vector<double> cost;
    for (int j = 0; j < num_cols; j++) {
      std::vector<int> col;
      const int length = 1 + static_cast<int>(random() % 5);
      for (int k = 0; k < length; k++) {
        const int row = static_cast<int>(random() % num_rows);
        if (std::find(col.begin(), col.end(), row) == col.end()) col.push_back(row);
      }
      std::sort(col.begin(), col.end());
      cols.entries.insert(cols.entries.end(), col.begin(), col.end());
      cols.start.push_back(cols.entries.size());
      cost.push_back(static_cast<double>(1 + random() % 3));
    }
    const covsolve::internal::LineLists rows = covsolve::internal::Transpose(cols, num_rows);
    std::vector<double> u;
    for (int i = 0; i < num_rows; i++) u.push_back(u_values[random() % u_values.size()]);
    std::vector<double> rc(static_cast<std::size_t>(num_cols));
    for (int j = 0; j < num_cols; j++) {
      rc[j] = cost[j];
      for (const int* row = cols.begin(j); row != cols.end(j); ++row) rc[j] -= u[*row];
    }
    const covsolve::internal::DualProblem problem = DualProblemOf(cols, rows, cost);
    const Greedy expected = GreedyByDefinition(cols, rows, cost, u, rc);
    for (const bool given : {false, true}) {
      covsolve::internal::CoverWorkspace workspace(num_rows, num_cols);
      int count = -1;
      const double got =
          covsolve::internal::GreedyCover(problem, u.data(), given ? rc.data() : nullptr, &workspace, &count);
      EXPECT_EQ(workspace.order, expected.order);
      EXPECT_EQ(got, expected.cost);
      if (expected.cost == HUGE_VAL) continue;  // a row without columns
      std::vector<int> kept(workspace.chosen.begin(), workspace.chosen.begin() + count);
      EXPECT_EQ(kept, expected.kept);
      for (int j = 0; j < num_cols; j++) {
        EXPECT_EQ(workspace.taken[j] != 0,
                  std::find(kept.begin(), kept.end(), j) != kept.end());
      }
    }
  }
}
