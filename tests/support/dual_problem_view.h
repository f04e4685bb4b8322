#pragma once

#include <vector>

#include "lagrange/dual_bound.h"
#include "problem/sparse_matrix.h"

// The DualProblem view of the columns `cols`, whose rows' lists are `rows`,
// at the costs `cost`; nothing fixed. The view points into its arguments.
inline covsolve::internal::DualProblem DualProblemOf(const covsolve::internal::LineLists& cols,
                                           const covsolve::internal::LineLists& rows,
                                           const std::vector<double>& cost) {
  covsolve::internal::DualProblem problem{};
  problem.num_rows = rows.lines();
  problem.num_cols = cols.lines();
  problem.cost = cost.data();
  problem.col_start = cols.start.data();
  problem.col_rows = cols.entries.data();
  problem.row_start = rows.start.data();
  problem.row_cols = rows.entries.data();
  return problem;
}
