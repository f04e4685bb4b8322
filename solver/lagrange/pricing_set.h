#pragma once

#include "lagrange/dual_bound.h"

// The columns that matter at given multipliers. On instances of many
// columns per row (crew scheduling: 50,000 to 1,000,000 columns for a few
// thousand rows) almost every column has a reduced cost far above 0 at
// good multipliers and takes no part in a subgradient step; a step over a
// small set of the columns, the pricing set, costs the set, not the
// instance. The set is rebuilt from all columns' reduced costs whenever
// the run prices them all again, so a column that becomes cheap joins it;
// a bound is taken only from such a full pricing, which is what makes it
// valid.

namespace covsolve::internal {

// Fills workspace's pricing set from `problem`'s reduced costs `rc`: for each row
// its `per_row` columns of smallest reduced cost, and the columns whose
// reduced cost is below 0 (at most per_row times the rows of them, the
// smallest first), each once, in ascending order, with their reduced costs
// (workspace->pricing_reduced_cost). Ties go to the lower column. The row
// lists, when `problem` has them, list each row's columns in ascending
// order (as TransposeInto makes them).
void BuildPricingSet(const DualProblem& problem, const double* rc, int per_row,
                      DualWorkspace* workspace);

// The pricing set as a problem of its own: the same rows, the set's columns
// (numbered by their place in workspace.pricing_cols), with both its column
// and its row lists.
DualProblem PricingSetView(const DualProblem& problem, const DualWorkspace& workspace);

}  // namespace covsolve::internal
