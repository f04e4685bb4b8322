/*
 * Checks that an instance's costs are small enough for their sums to stay exact, and builds the
 * instance from its row lists, whose arrays it takes over.
 */
#include "problem/cover_instance.h"

#include <cstdlib>
#include <utility>

namespace covsolve::internal {

std::string CostRangeFault(const std::vector<long long>& costs) {
  long long total = 0;
  for (std::size_t c = 0; c < costs.size(); c++) {
    // Each magnitude is compared before it is added, so nothing overflows.
    const long long cost = costs[c];
    // The first two tests bound the cost before llabs sees it; the third compares with the room
    // left, which is never negative. With 3 left, a cost of -3 passes and -4 is refused.
    if (cost < -kMaxCostMagnitudes || cost > kMaxCostMagnitudes ||
        std::llabs(cost) > kMaxCostMagnitudes - total) {
      return "the costs' magnitudes add up to more than 2^53 = 9007199254740992 (column " +
             std::to_string(c + 1) + ", costing " + std::to_string(cost) +
             ", takes the total past it): sums of them would not be exact";
    }
    total += std::llabs(cost);
  }
  return "";
}

CoverInstance InstanceFromLists(InstanceLists lists) {
  CoverInstance instance;
  instance.costs.assign(lists.costs.begin(), lists.costs.end());
  lists.costs = {};
  LineLists rows;
  rows.start = std::move(lists.row_start);
  rows.entries = std::move(lists.row_cols);
  // The starts hold one entry more than there are rows, so no rows still needs the single 0.
  if (rows.start.empty()) rows.start.assign(1, 0);
  instance.matrix = MatrixFromRows(lists.num_cols, rows);
  return instance;
}

}  // namespace covsolve::internal
