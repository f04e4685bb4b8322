#pragma once

#include <cstddef>

// An instance as its file states it, in lists only: the costs as the file's
// whole numbers and, for each row, its column numbers as listed. It holds no
// dense array, so its memory grows with the file and not with rows times
// columns; the problem record GS, with its dense matrix, is built from it in
// a separate step (problem/record_build.h), after the checks that may turn
// the instance down.
struct TInstanceLists {
  int NumRow;
  int NumCol;
  int* Cost;              // NumCol costs, exactly as the file holds them
  std::size_t* RowStart;  // NumRow + 1 entries, RowStart[0] = 0
  int* RowColumn;         // row r's columns: RowColumn[RowStart[r] .. RowStart[r + 1]),
                          // 0-based, in the file's order, repeats kept
};

// How many column numbers row `row` lists.
inline std::size_t RowLength(const TInstanceLists& instance, int row) {
  return instance.RowStart[row + 1] - instance.RowStart[row];
}

// How many column numbers the rows list in all.
inline std::size_t ListedEntries(const TInstanceLists& instance) {
  return instance.RowStart == nullptr ? 0 : instance.RowStart[instance.NumRow];
}

// Frees the arrays of `instance` and leaves it empty (all zero). An empty
// record is accepted and stays empty.
void FreeInstanceLists(TInstanceLists* instance);
