// The pricing set: each row's cheapest columns and the columns below 0,
// whatever reduced cost the build first offers columns below, and without
// row lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lagrange/dual_bound.h"
#include "lagrange/pricing_set.h"
#include "problem/sparse_matrix.h"
#include "support/dual_problem_view.h"

namespace {

// The core by its definition: per row, its `per_row` columns of least
// (reduced cost, column); then the other columns below 0, the least first,
// at most per_row times the rows of them; ascending.
std::vector<int> CoreByDefinition(const covsolve::internal::LineLists& rows, int num_cols,
                                  const std::vector<double>& rc, int per_row) {
  const auto cheaper = [&rc](int a, int b) { return rc[a] < rc[b] || (rc[a] == rc[b] && a < b); };
  std::vector<unsigned char> kept(static_cast<std::size_t>(num_cols), 0);
  for (int row = 0; row < rows.lines(); row++) {
    std::vector<int> cols(rows.begin(row), rows.end(row));
    std::sort(cols.begin(), cols.end(), cheaper);
    for (int k = 0; k < per_row && k < static_cast<int>(cols.size()); k++) kept[cols[k]] = 1;
  }
  std::vector<int> negative;
  for (int j = 0; j < num_cols; j++) {
    if (rc[j] < 0.0 && !kept[j]) negative.push_back(j);
  }
  std::sort(negative.begin(), negative.end(), cheaper);
  negative.resize(std::min(negative.size(), static_cast<std::size_t>(per_row) * rows.lines()));
  for (int j : negative) kept[j] = 1;
  std::vector<int> core;
  for (int j = 0; j < num_cols; j++) {
    if (kept[j]) core.push_back(j);
  }
  return core;
}

}  // namespace

// Reduced costs drawn from a few values, so that rows tie often; some rows
// have fewer columns than the core keeps a row. The build that offers
// first the columns below a cut must keep the same columns, ties to the
// lower column, for every cut: none, below every column, at each value
// drawn, above them all.
TEST(BuildPricingSet, KeepsEachRowsCheapestColumnsWhateverTheCut) {
  std::mt19937 random(5);
  const std::vector<double> values = {-1.0, -0.5, 0.0, 0.25, 0.5, 1.0, 2.0, 4.0};
  for (int trial = 0; trial < 30; trial++) {
    const int num_rows = 20 + static_cast<int>(random() % 20);
    const int num_cols = 50 + static_cast<int>(random() % 400);
    covsolve::internal::LineLists cols;
    cols.start.push_back(0);
    std::vector<double> cost(static_cast<std::size_t>(num_cols), 1.0);
    std::vector<double> rc;
    for (int j = 0; j < num_cols; j++) {
      // Rows of low numbers are rarely drawn: some of them keep fewer
      // columns than a row may.
      std::vector<int> col;
      const int length = 1 + static_cast<int>(random() % 4);
      while (static_cast<int>(col.size()) < length) {
        const int a = static_cast<int>(random() % num_rows);
        const int row = std::max(a, static_cast<int>(random() % num_rows));
        if (std::find(col.begin(), col.end(), row) == col.end()) col.push_back(row);
      }
      std::sort(col.begin(), col.end());
      cols.entries.insert(cols.entries.end(), col.begin(), col.end());
      cols.start.push_back(cols.entries.size());
      rc.push_back(values[random() % values.size()]);
    }
    const covsolve::internal::LineLists rows = covsolve::internal::Transpose(cols, num_rows);
    const covsolve::internal::DualProblem problem = DualProblemOf(cols, rows, cost);
    std::vector<double> cuts = {HUGE_VAL, -HUGE_VAL, 100.0};
    cuts.insert(cuts.end(), values.begin(), values.end());
    for (int per_row : {1, 3, 8}) {
      const std::vector<int> expected = CoreByDefinition(rows, num_cols, rc, per_row);
      // One workspace for all the cuts, as a run keeps it from build to
      // build.
      covsolve::internal::DualWorkspace workspace(num_rows, num_cols);
      for (double cut : cuts) {
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << per_row
                                        << " a row, cut " << cut);
        workspace.pricing_cut = cut;
        covsolve::internal::BuildPricingSet(problem, rc.data(), per_row, &workspace);
        EXPECT_EQ(workspace.pricing_cols, expected);
        for (std::size_t k = 0; k < expected.size() && k < workspace.pricing_cols.size(); k++) {
          EXPECT_EQ(workspace.pricing_reduced_cost[k], rc[workspace.pricing_cols[k]]);
        }
      }
      // Without row lists every column is offered in one pass, whatever
      // the cut.
      covsolve::internal::DualProblem without_rows = problem;
      without_rows.row_start = nullptr;
      without_rows.row_cols = nullptr;
      workspace.pricing_cut = 0.5;
      covsolve::internal::BuildPricingSet(without_rows, rc.data(), per_row, &workspace);
      EXPECT_EQ(workspace.pricing_cols, expected) << "without row lists, " << per_row << " a row";
    }
  }
}
