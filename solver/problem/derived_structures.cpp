/*
 * Allocates the arrays that a record needs beside its matrix and sets the starting state of a
 * search: no column fixed, every row and column active, the solution lists empty. NumRow, NumCol
 * and Matrix must be filled in before, as all sizes and the column lists come from them.
 */
#include "problem/derived_structures.h"

#include <cstring>

#include "problem/memory.h"

namespace {

void BuildIdentity(int* ids, int count) {
  for (int i = 0; i < count; i++) ids[i] = i;
}

// ColRows[c] lists the rows of column c ascending, each once, however often
// the instance lists the column for a row: it is read off the 0/1 matrix.
void BuildColumnLists(TGlobalS* record) {
  const int rows = record->NumRow;
  const int cols = record->NumCol;
  record->ColNumOnes = NewArray<int>(cols, "the row counts of the columns");
  record->ColRows = NewArray<int*>(cols, "the row lists of the columns");
  for (int c = 0; c < cols; c++) {
    record->ColNumOnes[c] = 0;
    // Each list has room for every row, as the column's count is not known until the matrix has
    // been walked; only the first ColNumOnes[c] entries mean anything.
    record->ColRows[c] = NewArray<int>(rows, "the row list of a column");
  }
  // Row-major walk: the rows reach each column in ascending order.
  for (int r = 0; r < rows; r++) {
    const int* matrix_row = record->Matrix[r];
    for (int c = 0; c < cols; c++) {
      // The count doubles as the next free place: a column with ones in rows 0 and 2 puts 0 at
      // place 0 and 2 at place 1, and ends with a count of 2.
      if (matrix_row[c] != 0) record->ColRows[c][record->ColNumOnes[c]++] = r;
    }
  }
}

}  // namespace

void BuildDerivedStructures(TGlobalS* record) {
  const int rows = record->NumRow;
  const int cols = record->NumCol;

  record->RowIds = NewArray<int>(rows, "the row numbers");
  BuildIdentity(record->RowIds, rows);
  record->ColIds = NewArray<int>(cols, "the column numbers");
  BuildIdentity(record->ColIds, cols);
  record->IsFixed = NewArray<int>(cols, "the fixed-column flags");
  record->FixedTo = NewArray<int>(cols, "the fixed-column values");
  std::memset(record->IsFixed, 0, sizeof(int) * cols);
  std::memset(record->FixedTo, 0, sizeof(int) * cols);
  BuildColumnLists(record);

  record->SubGrad = NewArray<float>(rows, "the subgradient");
  record->SubGradDim = rows;
  record->Penalty = NewArray<float>(rows, "the multipliers");
  record->PenaltyDim = rows;
  record->RedCost = NewArray<float>(cols, "the reduced costs");
  record->RedCostDim = cols;

  // These three lists have room for every column, and their counts say how much of them is in use:
  // nothing yet.
  record->PosCols = NewArray<int>(cols, "the positive reduced-cost columns");
  record->NumPosCols = 0;
  record->LagrCols = NewArray<int>(cols, "the Lagrangian solution");
  record->NumLagrCols = 0;
  record->SolCols = NewArray<int>(cols, "the greedy cover");
  record->NumSolCols = 0;

  // The active lists start from the identity lists, so RowIds and ColIds must have been filled by
  // now.
  record->ActiveRows = NewCopy(record->RowIds, rows, "the active rows");
  record->NumActiveRows = rows;
  record->ActiveCols = NewCopy(record->ColIds, cols, "the active columns");
  record->NumActiveCols = cols;

  record->RowFixedCovered = NewArray<int>(rows, "the fixed-covered row flags");
  record->RowFixedCoveredDim = rows;
}
