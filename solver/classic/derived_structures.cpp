#include "classic/derived_structures.h"

#include <cstddef>
#include <cstring>

#include "classic/memory.h"

namespace {

template <typename T>
T* RowArray(const TGlobalS* record) {
  return TryNewArray<T>(static_cast<std::size_t>(record->NumRow));
}

template <typename T>
T* ColumnArray(const TGlobalS* record) {
  return TryNewArray<T>(static_cast<std::size_t>(record->NumCol));
}

void FillIdentity(int* ids, int count) {
  for (int i = 0; i < count; i++) ids[i] = i;
}

// ColRows[c] lists the rows of column c ascending, each once, however often
// the instance lists the column for a row: it is read off the 0/1 matrix.
// The outer array starts zero-filled, so that a half-built one can be
// released column by column.
bool BuildColumnLists(TGlobalS* record) {
  const int rows = record->NumRow;
  const int cols = record->NumCol;
  record->ColNumOnes = ColumnArray<int>(record);
  record->ColRows = TryNewZeroed<int*>(static_cast<std::size_t>(cols));
  if (record->ColNumOnes == nullptr || record->ColRows == nullptr) return false;
  for (int c = 0; c < cols; c++) {
    record->ColNumOnes[c] = 0;
    record->ColRows[c] = TryNewArray<int>(static_cast<std::size_t>(rows));
    if (record->ColRows[c] == nullptr) return false;
  }
  // Row-major walk: the rows reach each column in ascending order.
  for (int r = 0; r < rows; r++) {
    const int* matrix_row = record->Matrix[r];
    for (int c = 0; c < cols; c++) {
      if (matrix_row[c] != 0) record->ColRows[c][record->ColNumOnes[c]++] = r;
    }
  }
  return true;
}

// The working arrays; their contents are set once they all exist.
bool AllocateWorkingArrays(TGlobalS* record) {
  record->IsFixed = ColumnArray<int>(record);
  record->FixedTo = ColumnArray<int>(record);
  record->SubGrad = RowArray<float>(record);
  record->Penalty = RowArray<float>(record);
  record->RedCost = ColumnArray<float>(record);
  record->PosCols = ColumnArray<int>(record);
  record->LagrCols = ColumnArray<int>(record);
  record->SolCols = ColumnArray<int>(record);
  record->ActiveRows = RowArray<int>(record);
  record->ActiveCols = ColumnArray<int>(record);
  record->RowFixedCovered = RowArray<int>(record);
  const void* const arrays[] = {record->IsFixed,  record->FixedTo,    record->SubGrad,
                                record->Penalty,  record->RedCost,    record->PosCols,
                                record->LagrCols, record->SolCols,    record->ActiveRows,
                                record->ActiveCols, record->RowFixedCovered};
  for (const void* array : arrays) {
    if (array == nullptr) return false;
  }
  return true;
}

}  // namespace

int BuildDerivedStructures(TGlobalS* record) {
  const int rows = record->NumRow;
  const int cols = record->NumCol;

  record->RowIds = RowArray<int>(record);
  record->ColIds = ColumnArray<int>(record);
  if (record->RowIds == nullptr || record->ColIds == nullptr) return 0;
  FillIdentity(record->RowIds, rows);
  FillIdentity(record->ColIds, cols);
  if (!BuildColumnLists(record) || !AllocateWorkingArrays(record)) return 0;

  std::memset(record->IsFixed, 0, sizeof(int) * static_cast<std::size_t>(cols));
  std::memset(record->FixedTo, 0, sizeof(int) * static_cast<std::size_t>(cols));
  record->SubGradDim = rows;
  record->PenaltyDim = rows;
  record->RedCostDim = cols;
  record->NumPosCols = 0;
  record->NumLagrCols = 0;
  record->NumSolCols = 0;
  // Every row is to be covered and every column is free.
  FillIdentity(record->ActiveRows, rows);
  record->NumActiveRows = rows;
  FillIdentity(record->ActiveCols, cols);
  record->NumActiveCols = cols;
  record->RowFixedCoveredDim = rows;
  return 1;
}
