#include "lagrange/pricing_set.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "problem/sparse_matrix.h"

namespace covsolve::internal {
namespace {

// Offers column `j` of reduced cost `value` to the `per_row` cheapest of a
// row, kept ascending in top[0 .. per_row) (with their columns): most
// columns are dearer than the dearest kept and cost one comparison.
void OfferToRow(double value, int j, int per_row, double* top, int* cols) {
  if (!(value < top[per_row - 1])) return;
  int at = per_row - 1;
  while (at > 0 && value < top[at - 1]) {
    top[at] = top[at - 1];
    cols[at] = cols[at - 1];
    at--;
  }
  top[at] = value;
  cols[at] = j;
}

}  // namespace

void BuildPricingSet(const DualProblem& problem, const double* rc, int per_row,
                      DualWorkspace* workspace) {
  const std::size_t rows = static_cast<std::size_t>(problem.num_rows);
  const std::size_t width = static_cast<std::size_t>(per_row);
  std::vector<double>& top = workspace->pricing_top;
  std::vector<int>& top_cols = workspace->pricing_top_cols;
  top.assign(rows * width, HUGE_VAL);
  top_cols.assign(rows * width, -1);
  std::vector<int>& mark = workspace->pricing_mark;
  if (mark.size() < static_cast<std::size_t>(problem.num_cols)) {
    mark.assign(static_cast<std::size_t>(problem.num_cols), 0);
  }
  const int build = ++workspace->pricing_builds;
  // Most columns are dearer than every row's cheapest, so the columns
  // below a cut are offered first, each to its rows, and only the rows
  // that then keep a column at or above the cut (or too few) see the
  // others, from their own lists (with no cut, or no row lists, the first
  // pass offers every column). Every row's offers still come in ascending
  // column order within equal reduced costs, so ties keep the lower
  // column as one pass over all columns would.
  const double cut = problem.row_cols != nullptr ? workspace->pricing_cut : HUGE_VAL;
  std::vector<int> negative;
  for (int j = 0; j < problem.num_cols; j++) {
    const double value = rc[j];
    if (value < 0.0) negative.push_back(j);
    if (!(value < cut)) continue;
    for (std::size_t k = problem.col_start[j]; k < problem.col_start[j + 1]; k++) {
      const std::size_t row = static_cast<std::size_t>(problem.col_rows[k]);
      OfferToRow(value, j, per_row, &top[row * width], &top_cols[row * width]);
    }
  }
  std::vector<double>& dearest = workspace->pricing_dearest;
  dearest.resize(rows);
  for (std::size_t row = 0; row < rows; row++) {
    double* row_top = &top[row * width];
    if (cut < HUGE_VAL && !(row_top[width - 1] < cut)) {
      for (std::size_t t = problem.row_start[row]; t < problem.row_start[row + 1]; t++) {
        const int j = problem.row_cols[t];
        if (!(rc[j] < cut)) OfferToRow(rc[j], j, per_row, row_top, &top_cols[row * width]);
      }
    }
    dearest[row] = row_top[width - 1];
  }
  // The next cut: the dearest kept column of the row at nine tenths, so
  // that about one row in ten is offered its columns again.
  if (rows > 0) {
    const auto at = dearest.begin() + static_cast<std::ptrdiff_t>(rows * 9 / 10);
    std::nth_element(dearest.begin(), at, dearest.end());
    workspace->pricing_cut = *at;
  }
  std::vector<int>& cols = workspace->pricing_cols;
  cols.clear();
  for (int j : top_cols) {
    if (j >= 0 && mark[j] != build) {
      mark[j] = build;
      cols.push_back(j);
    }
  }
  // The columns below 0 that no row kept, the cheapest first, up to as
  // many as the rows keep in all.
  const auto cheaper = [rc](int a, int b) { return rc[a] < rc[b] || (rc[a] == rc[b] && a < b); };
  negative.erase(std::remove_if(negative.begin(), negative.end(),
                                [&mark, build](int j) { return mark[j] == build; }),
                 negative.end());
  const std::size_t room = width * rows;
  if (negative.size() > room) {
    std::nth_element(negative.begin(), negative.begin() + static_cast<std::ptrdiff_t>(room),
                     negative.end(), cheaper);
    negative.resize(room);
  }
  cols.insert(cols.end(), negative.begin(), negative.end());
  std::sort(cols.begin(), cols.end());

  workspace->pricing_cost.clear();
  LineLists set_cols;
  set_cols.start.assign(1, 0);
  for (int j : cols) {
    workspace->pricing_cost.push_back(problem.cost[j]);
    set_cols.entries.insert(set_cols.entries.end(), problem.col_rows + problem.col_start[j],
                             problem.col_rows + problem.col_start[j + 1]);
    set_cols.start.push_back(set_cols.entries.size());
  }
  LineLists set_rows;
  TransposeInto(set_cols, problem.num_rows, &set_rows);
  workspace->pricing_start = std::move(set_cols.start);
  workspace->pricing_rows = std::move(set_cols.entries);
  workspace->pricing_row_start = std::move(set_rows.start);
  workspace->pricing_row_cols = std::move(set_rows.entries);
  workspace->pricing_reduced_cost.resize(cols.size());
  for (std::size_t k = 0; k < cols.size(); k++) workspace->pricing_reduced_cost[k] = rc[cols[k]];
}

DualProblem PricingSetView(const DualProblem& problem, const DualWorkspace& workspace) {
  DualProblem set{};
  set.num_rows = problem.num_rows;
  set.num_cols = static_cast<int>(workspace.pricing_cols.size());
  set.cost = workspace.pricing_cost.data();
  set.col_start = workspace.pricing_start.data();
  set.col_rows = workspace.pricing_rows.data();
  set.row_start = workspace.pricing_row_start.data();
  set.row_cols = workspace.pricing_row_cols.data();
  set.fixed_cost = problem.fixed_cost;
  set.longest_column = problem.longest_column;
  return set;
}

}  // namespace covsolve::internal
