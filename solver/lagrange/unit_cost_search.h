#pragma once

#include <vector>

#include "problem/sparse_matrix.h"

// A local search for small covers of an instance whose columns all cost
// the same (Steiner triple covering), where a cover's cost is its size.
// Given a cover, it looks for one column fewer: it drops the column whose
// loss leaves the least weight uncovered, then takes a column of a random
// uncovered row that covers the most weight, and after each such swap
// raises the weight of every row left uncovered, so that rows hard to
// cover come to count (row weighting, as in the unicost set covering
// heuristics of the literature). When no row is left uncovered it has a
// smaller cover and goes on from it. A swap never takes back the column
// it dropped, unless that column alone covers the row.

namespace covsolve {

struct UnitCostSearch {
  long long swaps = 0;                      // swaps at most
  long long target = 0;                     // stop at a cover of this size or fewer
  unsigned seed = 1;                        // for the random choices (the same search for a seed)
  bool (*should_stop)(void*) = nullptr;     // asked every few hundred swaps (null: never)
  void* context = nullptr;
};

// The smallest cover found from `cover` (columns of `matrix` that cover
// every row), as ascending columns: `cover` itself, without repeats, when
// no smaller one turns up (or when it does not cover every row).
std::vector<int> SearchUnitCostCover(const SparseMatrix& matrix, const std::vector<int>& cover,
                                     const UnitCostSearch& settings);

}  // namespace covsolve
