#pragma once

#include <vector>

#include "problem/sparse_matrix.h"

// A local search for cheaper covers. Given a cover, it looks for one
// cheaper than the best found so far: it drops the column whose loss per
// unit of cost is least (the loss being the weight of the rows it alone
// covers), then takes, for a random uncovered row, the column that covers
// the most uncovered weight per unit of cost among those that keep the
// cover cheaper than the best; and after each such swap it raises the
// weight of every row left uncovered, so that rows hard to cover come to
// count (row weighting, as in the set covering heuristics of the
// literature). When no row is left uncovered it has a cheaper cover, drops
// columns until it is cheaper again, and goes on. A swap never takes back
// the column it dropped, unless no other column of the row fits. Where
// every column costs the same, a cover's cost is its size, and the search
// looks for one column fewer at a time (Steiner triple covering).

namespace covsolve {

struct CoverLocalSearch {
  long long swaps = 0;                      // swaps at most
  long long target = 0;                     // stop at a cover of this cost or less
  unsigned seed = 1;                        // for the random choices (the same search for a seed)
  bool (*should_stop)(void*) = nullptr;     // asked every few hundred swaps (null: never)
  void* context = nullptr;
};

// The cheapest cover found from `cover` (columns of `matrix` that cover
// every row; `costs` per column, each above 0), as ascending columns:
// `cover` itself, without repeats, when no cheaper one turns up (or when
// it does not cover every row).
std::vector<int> SearchCheaperCover(const SparseMatrix& matrix, const std::vector<long long>& costs,
                                    const std::vector<int>& cover,
                                    const CoverLocalSearch& settings);

}  // namespace covsolve
