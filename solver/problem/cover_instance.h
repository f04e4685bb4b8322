#pragma once

#include <string>
#include <vector>

#include "problem/instance_file.h"
#include "problem/sparse_matrix.h"

// A weighted set-covering instance: a cost per column and the 0/1 matrix
// of which column covers which row. Costs are whole numbers of any sign.

namespace covsolve::internal {

struct CoverInstance {
  std::vector<long long> costs;  // per column
  SparseMatrix matrix;

  int num_rows() const { return matrix.num_rows; }
  int num_cols() const { return matrix.num_cols; }
};

// The search adds costs up in double precision, which holds every whole
// number up to 2^53 exactly: as long as the costs' magnitudes add up to at
// most this, every sum of costs the search forms is exact, and so is every
// cover's cost in a long long.
constexpr long long kMaxCostMagnitudes = 1LL << 53;

// Why `costs` fall outside that range ("" when they do not), naming the
// column whose cost takes the total past it.
std::string CostRangeFault(const std::vector<long long>& costs);

// The instance a file lists (its costs, and its rows with repeats dropped).
// The costs of a file are ints, so they are always within the range.
CoverInstance InstanceFromLists(InstanceLists lists);

}  // namespace covsolve::internal
