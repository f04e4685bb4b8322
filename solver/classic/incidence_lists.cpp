/*
 * Turns the column lists of the instance in GS into flat row and column lists, and allocates
 * beside them the scratch and subproblem arrays that deriving and bounding nodes work in. One
 * static set exists at a time, keyed by GS.Matrix and the two sizes. The inline IncidenceLists
 * compares that key on each call and comes here only on a mismatch, where an older set is freed
 * before the new one is filled. The column lists of GS must therefore be complete before the first
 * request.
 */
#include "classic/incidence_lists.h"

#include <algorithm>
#include <cstdlib>

#include "classic/memory.h"
#include "classic/problem_record.h"

namespace incidence_lists_state {
TIncidenceLists lists = {};
int** built_for = nullptr;
int built_cols = -1;
int built_rows = -1;
}  // namespace incidence_lists_state

namespace {

using incidence_lists_state::built_cols;
using incidence_lists_state::built_for;
using incidence_lists_state::built_rows;
using incidence_lists_state::lists;
// Tells whether the arrays are allocated, apart from built_for, which only tells whether they
// match GS.
bool built = false;

template <typename T>
T* NewFilled(std::size_t count, T value, const char* what) {
  T* array = static_cast<T*>(CheckedMalloc(count, sizeof(T), what));
  std::fill(array, array + count, value);
  return array;
}

// Column lists copied from ColRows (already ascending), row lists gathered
// from them column by column, hence ascending and free of repeats.
void Build() {
  const int cols = GS.NumCol;
  const int rows = GS.NumRow;
  const std::size_t col_count = static_cast<std::size_t>(cols);
  const std::size_t row_count = static_cast<std::size_t>(rows);
  lists.ColStart = NewFilled<std::size_t>(col_count + 1, 0, "the column lists");
  lists.RowStart = NewFilled<std::size_t>(row_count + 1, 0, "the row lists");
  for (int c = 0; c < cols; c++) {
    lists.ColStart[c + 1] = lists.ColStart[c] + static_cast<std::size_t>(GS.ColNumOnes[c]);
    // Each row's count goes one slot to the right, so that the running sum below turns counts into
    // starts in place: rows with 2, 0 and 3 columns give 0, 2, 0, 3 and then 0, 2, 2, 5.
    for (int i = 0; i < GS.ColNumOnes[c]; i++) lists.RowStart[GS.ColRows[c][i] + 1]++;
  }
  for (int r = 0; r < rows; r++) lists.RowStart[r + 1] += lists.RowStart[r];
  const std::size_t nonzeros = lists.ColStart[cols];

  lists.ColRow = static_cast<int*>(CheckedMalloc(nonzeros, sizeof(int), "the column lists"));
  lists.RowColumn = static_cast<int*>(CheckedMalloc(nonzeros, sizeof(int), "the row lists"));
  // Counts how many columns each row has received so far; RowStart itself must stay unchanged.
  std::size_t* row_fill = NewFilled<std::size_t>(row_count, 0, "the row lists");
  for (int c = 0; c < cols; c++) {
    for (int i = 0; i < GS.ColNumOnes[c]; i++) {
      const int row = GS.ColRows[c][i];
      lists.ColRow[lists.ColStart[c] + static_cast<std::size_t>(i)] = row;
      lists.RowColumn[lists.RowStart[row] + row_fill[row]++] = c;
    }
  }
  std::free(row_fill);

  lists.ColMark = NewFilled<unsigned char>(col_count, 0, "the column marks");
  lists.RowMark = NewFilled<unsigned char>(row_count, 0, "the row marks");
  lists.RowCount = NewFilled<int>(row_count, 0, "the row counts");
  lists.ColPosition = NewFilled<int>(col_count, -1, "the column positions");
  lists.RowPlace = NewFilled<int>(row_count, 0, "the subproblem's row places");
  // One more than the rows, because the padding place NumSubRows can be as high as NumRow.
  lists.PlaceWeight = NewFilled<float>(row_count + 1, 0.0f, "the subproblem's weights");
  lists.PlaceCount = NewFilled<int>(row_count + 1, 0, "the subproblem's counts");
  lists.PlaceSubGrad = NewFilled<float>(row_count + 1, 0.0f, "the subproblem's subgradient");
  lists.LivePosition = NewFilled<int>(col_count, 0, "the subproblem's unfixed columns");
  lists.NumLive = 0;
  lists.LagrPosition = NewFilled<int>(col_count, 0, "the Lagrangian columns' positions");
  lists.SubCols = NewFilled<int>(col_count, 0, "the subproblem's columns");
  lists.SubRows = NewFilled<int>(row_count, 0, "the subproblem's rows");
  lists.SubStart = NewFilled<std::size_t>(col_count + 1, 0, "the subproblem's lists");
  lists.SubRow = static_cast<int*>(CheckedMalloc(nonzeros, sizeof(int), "the subproblem's lists"));
  // Heads start out full of padding: `rows` is the last index that the place arrays accept.
  lists.SubHead = NewFilled<int>(col_count * kSubHead, rows, "the subproblem's lists");
  lists.SubWidth = 0;
  lists.SubValid = false;
}

}  // namespace

TIncidenceLists& BuildIncidenceLists() {
  // Another matrix or other sizes mean that GS was refilled, and the old arrays may have the wrong
  // lengths.
  if (built && (built_for != GS.Matrix || built_cols != GS.NumCol || built_rows != GS.NumRow)) {
    ReleaseIncidenceLists();
  }
  if (!built) {
    Build();
    built = true;
    built_for = GS.Matrix;
    built_cols = GS.NumCol;
    built_rows = GS.NumRow;
  }
  return lists;
}

void ReleaseIncidenceLists() {
  // Cleared even when nothing is built, so that the next inline check fails and leads to a
  // rebuild.
  built_for = nullptr;
  if (!built) return;
  std::free(lists.RowStart);
  std::free(lists.RowColumn);
  std::free(lists.ColStart);
  std::free(lists.ColRow);
  std::free(lists.ColMark);
  std::free(lists.RowMark);
  std::free(lists.RowCount);
  std::free(lists.ColPosition);
  std::free(lists.RowPlace);
  std::free(lists.PlaceWeight);
  std::free(lists.PlaceCount);
  std::free(lists.PlaceSubGrad);
  std::free(lists.LivePosition);
  std::free(lists.LagrPosition);
  std::free(lists.SubCols);
  std::free(lists.SubRows);
  std::free(lists.SubStart);
  std::free(lists.SubRow);
  std::free(lists.SubHead);
  lists = {};
  built = false;
}
