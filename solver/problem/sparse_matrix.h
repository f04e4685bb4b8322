#pragma once

#include <cstddef>
#include <vector>

// A 0/1 matrix held as lists only, in both directions at once: for each
// row its columns, for each column its rows, each list ascending and free of
// repeats. No rows x columns array is ever made, so memory follows the
// non-zeros. The search, the reduction and the instance all keep their
// matrices in this one form.

namespace covsolve::internal {

// Lists of one direction: line i holds entries[start[i] .. start[i + 1]).
struct LineLists {
  std::vector<std::size_t> start;  // lines + 1 entries, start[0] = 0
  std::vector<int> entries;

  int lines() const { return static_cast<int>(start.size()) - 1; }
  std::size_t size(int line) const { return start[line + 1] - start[line]; }
  const int* begin(int line) const { return entries.data() + start[line]; }
  const int* end(int line) const { return entries.data() + start[line + 1]; }
};

// The same entries seen from the other direction: `lists` has lines over
// 0 .. other_lines - 1 as entries; the result has `other_lines` lines, each
// listing the lines of `lists` that hold it, ascending (whatever the order
// within `lists`' own lines).
LineLists Transpose(const LineLists& lists, int other_lines);

// The same into `transposed`, whose vectors are reused: the search
// transposes a subproblem for every node it bounds.
void TransposeInto(const LineLists& lists, int other_lines, LineLists* transposed);

struct SparseMatrix {
  int num_rows = 0;
  int num_cols = 0;
  LineLists rows;  // columns of each row
  LineLists cols;  // rows of each column

  std::size_t nonzeros() const { return cols.entries.size(); }
};

// The matrix whose columns are `columns` (each column's rows below
// `num_rows`, ascending, no repeats); the rows are made by transposing.
SparseMatrix MatrixFromColumns(int num_rows, LineLists columns);

// The matrix whose rows list `row_lists`' columns (each below `num_cols`,
// in any order, repeats allowed): repeats are dropped, both directions come
// out ascending.
SparseMatrix MatrixFromRows(int num_cols, const LineLists& row_lists);

// The matrix of `matrix`'s columns `cols` alone (each below its columns),
// numbered by their place in `cols`, over the same rows.
SparseMatrix MatrixOfColumns(const SparseMatrix& matrix, const std::vector<int>& cols);

}  // namespace covsolve::internal
