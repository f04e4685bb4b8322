#include "problem/sparse_matrix.h"

#include <cassert>
#include <utility>

namespace covsolve::internal {

void TransposeInto(const LineLists& lists, int other_lines, LineLists* transposed) {
  std::vector<std::size_t>& start = transposed->start;
  start.assign(static_cast<std::size_t>(other_lines) + 1, 0);
  for (int entry : lists.entries) {
    assert(entry >= 0 && entry < other_lines);
    start[static_cast<std::size_t>(entry) + 1]++;
  }
  for (int i = 0; i < other_lines; i++) start[i + 1] += start[i];
  transposed->entries.resize(lists.entries.size());
  // start[i] serves as line i's fill cursor and ends at line i + 1's
  // start, so the starts are shifted back afterwards. Lines are visited in
  // ascending order, so every transposed line fills in ascending order.
  for (int line = 0; line < lists.lines(); line++) {
    for (const int* entry = lists.begin(line); entry != lists.end(line); ++entry) {
      transposed->entries[start[*entry]++] = line;
    }
  }
  for (int i = other_lines; i > 0; i--) start[i] = start[i - 1];
  start[0] = 0;
}

LineLists Transpose(const LineLists& lists, int other_lines) {
  LineLists transposed;
  TransposeInto(lists, other_lines, &transposed);
  return transposed;
}

SparseMatrix MatrixFromColumns(int num_rows, LineLists columns) {
  SparseMatrix matrix;
  matrix.num_rows = num_rows;
  matrix.num_cols = columns.lines();
  matrix.rows = Transpose(columns, num_rows);
  matrix.cols = std::move(columns);
  return matrix;
}

SparseMatrix MatrixFromRows(int num_cols, const LineLists& row_lists) {
  // The columns, transposed from the rows, come out with their rows
  // ascending; a row that lists a column twice shows as a repeat next to
  // itself, dropped here.
  LineLists columns = Transpose(row_lists, num_cols);
  std::size_t kept = 0;
  std::size_t from = 0;
  for (int c = 0; c < num_cols; c++) {
    const std::size_t end = columns.start[c + 1];
    columns.start[c] = kept;
    for (std::size_t k = from; k < end; k++) {
      if (k > from && columns.entries[k] == columns.entries[k - 1]) continue;
      columns.entries[kept++] = columns.entries[k];
    }
    from = end;
  }
  columns.start[static_cast<std::size_t>(num_cols)] = kept;
  columns.entries.resize(kept);
  columns.entries.shrink_to_fit();
  return MatrixFromColumns(row_lists.lines(), std::move(columns));
}

SparseMatrix MatrixOfColumns(const SparseMatrix& matrix, const std::vector<int>& cols) {
  LineLists columns;
  columns.start.reserve(cols.size() + 1);
  columns.start.push_back(0);
  for (int col : cols) {
    columns.entries.insert(columns.entries.end(), matrix.cols.begin(col), matrix.cols.end(col));
    columns.start.push_back(columns.entries.size());
  }
  return MatrixFromColumns(matrix.num_rows, std::move(columns));
}

}  // namespace covsolve::internal
