#pragma once

#include <cstddef>

#include "classic/instance_lists.h"

// An instance held as row and column lists only, with no rows x columns
// array, so that its memory is in proportion to its non-zeros: the form
// that the solver mode works on. Costs are the file's whole numbers.
// Column c covers row r when r is among c's rows; each list is ascending
// and holds no repeats, however often the file lists a column for a row.
struct TSparseInstance {
  int NumRow;
  int NumCol;
  long long* Cost;        // per column
  std::size_t* RowStart;  // columns of row r: RowCol[RowStart[r] .. RowStart[r + 1])
  int* RowCol;
  std::size_t* ColStart;  // rows of column c: ColRow[ColStart[c] .. ColStart[c + 1])
  int* ColRow;
};

// Builds the lists from rows given as the file gives them: row r lists the
// column numbers row_cols[row_start[r] .. row_start[r + 1]) (0-based, each
// below `num_cols`, repeats allowed). Returns false, with nothing
// allocated, when the memory cannot be had.
bool BuildSparseInstance(int num_rows, int num_cols, const long long* costs,
                         const std::size_t* row_start, const int* row_cols,
                         TSparseInstance* instance);

// The same from an instance as the reader leaves it.
bool BuildSparseInstance(const TInstanceLists& lists, TSparseInstance* instance);

// Frees the lists and leaves the record empty.
void FreeSparseInstance(TSparseInstance* instance);

// Number of non-zeros: covered (row, column) pairs.
inline std::size_t NonZeros(const TSparseInstance& instance) {
  return instance.RowStart[instance.NumRow];
}
