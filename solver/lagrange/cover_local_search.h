#pragma once

#include <vector>

#include "problem/sparse_matrix.h"
#include "problem/stop_token.h"

// A local search for cheaper covers. Given a cover, it looks for one
// cheaper than the best found so far. The loss of a column of the cover is
// the weight of the rows it alone covers, the gain of a column outside it
// the weight of the uncovered rows it covers; a column fits when taking it
// keeps the cover cheaper than the best. When no row is left uncovered it
// has a cheaper cover and drops the columns of least loss per unit of cost
// until the cover is cheaper again. Else a swap:
//  - where every column costs the same (a cover's cost is its size:
//    Steiner triple covering), drops the column of least loss, then takes,
//    of a random uncovered row, the column of most gain (not the one just
//    dropped, unless no other fits): the cover stays one column under the
//    best;
//  - elsewhere takes, of a random uncovered row, the column that fits with
//    the most gain per unit of cost (not the one last dropped), and when
//    none fits drops the column of least loss per unit of cost (not the
//    one last taken).
// After each swap the weight of every row left uncovered rises by one, so
// that rows hard to cover come to count (row weighting, as in the set
// covering heuristics of the literature).

namespace covsolve::internal {

struct CoverLocalSearch {
  long long swaps = 0;                      // swaps at most
  long long target = 0;                     // stop at a cover of this cost or less
  unsigned seed = 1;                        // for the random choices (the same search for a seed)
  StopToken* stop = nullptr;                // asked every few hundred swaps (null: never)
};

// The cheapest cover found from `cover` (columns of `matrix` that cover
// every row; `costs` per column, each above 0), as ascending columns:
// `cover` itself, without repeats, when no cheaper one turns up (or when
// it does not cover every row).
std::vector<int> SearchCheaperCover(const SparseMatrix& matrix, const std::vector<long long>& costs,
                                    const std::vector<int>& cover,
                                    const CoverLocalSearch& settings);

// The same over the columns `among` alone (in any order; the columns of
// `cover` outside them join them): the search then reads a matrix of those
// columns only, so that on an instance of many columns a swap costs them,
// not the instance.
std::vector<int> SearchCheaperCoverAmong(const SparseMatrix& matrix,
                                         const std::vector<long long>& costs,
                                         const std::vector<int>& cover,
                                         const std::vector<int>& among,
                                         const CoverLocalSearch& settings);

}  // namespace covsolve::internal
