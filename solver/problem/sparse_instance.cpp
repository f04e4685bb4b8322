/*
 * Turns rows of column numbers into a pair of matching list sets, by row and by column, without a
 * dense array. One pass counts each column's distinct rows, a second fills the column lists, and
 * the row lists are then derived from those. The work is done in a local record that reaches the
 * caller only on success, and a single exit path frees the scratch arrays either way.
 */
#include "problem/sparse_instance.h"

#include <cstdlib>
#include <cstring>

#include "classic/memory.h"

bool BuildSparseInstance(int num_rows, int num_cols, const long long* costs,
                         const std::size_t* row_start, const int* row_cols,
                         TSparseInstance* instance) {
  *instance = TSparseInstance{};
  const std::size_t rows = static_cast<std::size_t>(num_rows);
  const std::size_t cols = static_cast<std::size_t>(num_cols);
  TSparseInstance built{};
  built.NumRow = num_rows;
  built.NumCol = num_cols;
  built.Cost = TryNewArray<long long>(cols);
  built.RowStart = TryNewArray<std::size_t>(rows + 1);
  built.ColStart = TryNewArray<std::size_t>(cols + 1);
  // A column's mark holds the last row that listed it, plus one: a repeat
  // within a row is dropped on sight.
  int* last_row = TryNewArray<int>(cols);
  // Serves as write cursors for the columns first and for the rows later, hence the larger of the
  // two sizes.
  std::size_t* fill = TryNewArray<std::size_t>(rows > cols ? rows : cols);
  bool ok = built.Cost && built.RowStart && built.ColStart && last_row && fill;
  std::size_t nonzeros = 0;
  if (ok) {
    if (cols > 0) std::memcpy(built.Cost, costs, sizeof(long long) * cols);
    std::memset(last_row, 0, sizeof(int) * cols);
    std::memset(built.ColStart, 0, sizeof(std::size_t) * (cols + 1));
    for (int r = 0; r < num_rows; r++) {
      for (std::size_t k = row_start[r]; k < row_start[r + 1]; k++) {
        const int col = row_cols[k];
        if (last_row[col] == r + 1) continue;
        last_row[col] = r + 1;
        // Counted one slot ahead, so that the running sum turns counts into starts: rows {2,0,2}
        // and {0} over three columns count 2, 0, 1 and give ColStart 0, 2, 2, 3.
        built.ColStart[col + 1]++;
        nonzeros++;
      }
    }
    built.RowCol = TryNewArray<int>(nonzeros);
    built.ColRow = TryNewArray<int>(nonzeros);
    ok = built.RowCol && built.ColRow;
  }
  if (ok) {
    for (std::size_t c = 0; c < cols; c++) built.ColStart[c + 1] += built.ColStart[c];
    // Rows are filled in ascending order, so each column's rows come out
    // ascending; each row's columns are sorted through a counting pass over
    // the columns, which the column lists give for free.
    std::memset(last_row, 0, sizeof(int) * cols);
    std::memcpy(fill, built.ColStart, sizeof(std::size_t) * cols);
    for (int r = 0; r < num_rows; r++) {
      for (std::size_t k = row_start[r]; k < row_start[r + 1]; k++) {
        const int col = row_cols[k];
        // Must skip exactly the repeats that the counting pass skipped, or a cursor would run into
        // the next column's range.
        if (last_row[col] == r + 1) continue;
        last_row[col] = r + 1;
        built.ColRow[fill[col]++] = r;
      }
    }
    std::memset(built.RowStart, 0, sizeof(std::size_t) * (rows + 1));
    // Counts from ColRow rather than the input, so repeats are already gone.
    for (std::size_t k = 0; k < nonzeros; k++) built.RowStart[built.ColRow[k] + 1]++;
    for (std::size_t r = 0; r < rows; r++) built.RowStart[r + 1] += built.RowStart[r];
    std::memcpy(fill, built.RowStart, sizeof(std::size_t) * rows);
    for (int c = 0; c < num_cols; c++) {
      for (std::size_t k = built.ColStart[c]; k < built.ColStart[c + 1]; k++) {
        built.RowCol[fill[built.ColRow[k]]++] = c;
      }
    }
  }
  std::free(last_row);
  std::free(fill);
  if (!ok) {
    // Arrays never obtained are still null here, which free ignores.
    FreeSparseInstance(&built);
    return false;
  }
  *instance = built;
  return true;
}

// Widens the costs into a temporary array, which the other overload copies, so it can be freed
// whatever the outcome.
bool BuildSparseInstance(const TInstanceLists& lists, TSparseInstance* instance) {
  long long* costs = TryNewArray<long long>(static_cast<std::size_t>(lists.NumCol));
  if (costs == nullptr) return false;
  for (int c = 0; c < lists.NumCol; c++) costs[c] = lists.Cost[c];
  const bool built = BuildSparseInstance(lists.NumRow, lists.NumCol, costs, lists.RowStart,
                                         lists.RowColumn, instance);
  std::free(costs);
  return built;
}

void FreeSparseInstance(TSparseInstance* instance) {
  std::free(instance->Cost);
  std::free(instance->RowStart);
  std::free(instance->RowCol);
  std::free(instance->ColStart);
  std::free(instance->ColRow);
  *instance = TSparseInstance{};
}
