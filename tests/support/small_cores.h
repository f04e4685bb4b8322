#pragma once

#include <vector>

#include "bnb/node_store.h"
#include "problem/cover_instance.h"
#include "problem/sparse_matrix.h"
#include "problem/typed_index.h"

// A core written out in a test: a cost per column, and each row's columns
// (0-based, in any order), as the search's tests read their fixtures.
inline covsolve::internal::CoverInstance SmallCore(const std::vector<long long>& costs,
                                                   const std::vector<std::vector<int>>& rows) {
  covsolve::internal::LineLists row_lists;
  row_lists.start.push_back(0);
  for (const std::vector<int>& row : rows) {
    row_lists.entries.insert(row_lists.entries.end(), row.begin(), row.end());
    row_lists.start.push_back(row_lists.entries.size());
  }
  covsolve::internal::CoverInstance core;
  core.costs = costs;
  core.matrix = covsolve::internal::MatrixFromRows(static_cast<int>(costs.size()), row_lists);
  return core;
}

// Core columns written as plain ints in a test.
inline std::vector<covsolve::internal::CoreCol> CoreCols(const std::vector<int>& cols) {
  return covsolve::internal::TypedIndices<covsolve::internal::CoreCol>(cols);
}

// The columns dropped for the whole search, one mark per core column.
using DroppedColumns = covsolve::internal::IndexedVector<covsolve::internal::CoreCol, unsigned char>;

// A decision of core column `col`, written as a plain int in a test.
inline covsolve::internal::Decision Decided(int col, bool taken) {
  return {covsolve::internal::CoreCol(col), taken};
}
