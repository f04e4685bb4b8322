#pragma once

#include <vector>

#include "covsolve/types.h"
#include "problem/cover_instance.h"
#include "problem/stop_token.h"
#include "problem/typed_index.h"

// Shrinks an instance before it is searched, by rules that keep at least
// one optimal cover:
//  - a column that costs less than 0, or 0 and covers a row, is taken: it
//    never makes a cover dearer;
//  - a row that only one column covers takes that column;
//  - a row that some column taken covers is gone, and so is a column left
//    with no row;
//  - a row whose columns include all the columns of another row is gone:
//    covering the other covers it;
//  - a column that costs at least as much as the cheapest other columns of
//    its rows together is dropped: they can replace it in any cover. The
//    columns are weighed one at a time against those still there, so a
//    column and its copy never drop each other.
// What is left is the core: its own rows and columns, numbered afresh,
// every cost above 0.

namespace covsolve::internal {

struct ReducedInstance {
  CoverInstance core;
  IndexedVector<CoreCol, InstanceCol> core_col;
  std::vector<InstanceCol> taken_cols;  // taken by the rules, ascending
  long long taken_cost = 0;     // their cost
  int uncoverable_row = -1;     // a row that no column covers, or -1
  bool stopped = false;         // the caller's check stopped it: nothing else holds

  // The way back to the instance: the cost, as a cover of the instance, of
  // a cover of the core (or of a bound on the core's covers) of
  // `core_cost`, the columns the reduction took added; and the other way.
  long long InstanceCost(long long core_cost) const { return core_cost + taken_cost; }
  long long CoreCost(long long instance_cost) const { return instance_cost - taken_cost; }
  // The columns of a cover of the core in the instance's numbering (the
  // public one, plain ints), with the columns the reduction took,
  // ascending.
  std::vector<int> InstanceColumns(const std::vector<CoreCol>& core_cols) const;
};

// Reduces `instance`; throws std::bad_alloc when memory runs out. When a
// row has no column, uncoverable_row names it (instance numbering) and the
// core is empty. Its work grows about linearly with the non-zeros, within
// the limits of `advanced` (reduction_rounds, reduction_row_work). `stop`
// (null: never) is asked now and then; once it holds, the reduction ends
// with `stopped`.
ReducedInstance Reduce(const CoverInstance& instance, const Advanced& advanced, StopToken* stop);

}  // namespace covsolve::internal
