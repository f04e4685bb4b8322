#include "classic/record_build.h"

#include <cstdint>
#include <cstdio>

#include "classic/console.h"
#include "classic/derived_structures.h"
#include "classic/memory.h"

namespace {

using Bytes = unsigned long long;

Bytes SaturatingAdd(Bytes a, Bytes b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

Bytes SaturatingMultiply(Bytes a, Bytes b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// The instance part that the file gives: costs, row lists, dense matrix.
// The outer arrays of the row lists and of the matrix start zero-filled, so
// that a build that stops half-way can be released row by row.
bool BuildInstancePart(const TInstanceLists& instance, TGlobalS* record) {
  const int rows = instance.NumRow;
  const int cols = instance.NumCol;
  record->Cost = TryNewArray<float>(static_cast<std::size_t>(cols));
  record->RowNumOnes = TryNewArray<int>(static_cast<std::size_t>(rows));
  record->RowCols = TryNewZeroed<int*>(static_cast<std::size_t>(rows));
  record->Matrix = TryNewZeroed<int*>(static_cast<std::size_t>(rows));
  if (record->Cost == nullptr || record->RowNumOnes == nullptr || record->RowCols == nullptr ||
      record->Matrix == nullptr) {
    return false;
  }
  for (int c = 0; c < cols; c++) record->Cost[c] = static_cast<float>(instance.Cost[c]);
  for (int r = 0; r < rows; r++) {
    const std::size_t length = RowLength(instance, r);
    const int* listed = instance.RowColumn + instance.RowStart[r];
    record->RowCols[r] = TryNewArray<int>(length);
    record->Matrix[r] = TryNewZeroed<int>(static_cast<std::size_t>(cols));
    if (record->RowCols[r] == nullptr || record->Matrix[r] == nullptr) return false;
    record->RowNumOnes[r] = static_cast<int>(length);
    for (std::size_t j = 0; j < length; j++) {
      record->RowCols[r][j] = listed[j];
      record->Matrix[r][listed[j]] = 1;
    }
  }
  return true;
}

}  // namespace

// Mirrors BuildInstancePart and BuildDerivedStructures: per row, its count,
// its RowIds, ActiveRows and RowFixedCovered entries, its SubGrad and
// Penalty entries, and the pointers to its row list and its matrix row; per
// column, its cost, its RedCost, ColIds, ColNumOnes, IsFixed, FixedTo and
// ActiveCols entries, its places in PosCols, LagrCols and SolCols, and the
// pointer to its row list; then one int per listed column, and the two
// dense parts: the matrix and the column lists, each of rows times columns
// ints.
unsigned long long ProblemRecordBytes(const TInstanceLists& instance) {
  const Bytes rows = static_cast<Bytes>(instance.NumRow);
  const Bytes cols = static_cast<Bytes>(instance.NumCol);
  const Bytes per_row = 4 * sizeof(int) + 2 * sizeof(float) + 2 * sizeof(int*);
  const Bytes per_col = 2 * sizeof(float) + 8 * sizeof(int) + sizeof(int*);
  Bytes total = SaturatingMultiply(rows, per_row);
  total = SaturatingAdd(total, SaturatingMultiply(cols, per_col));
  total = SaturatingAdd(total, SaturatingMultiply(ListedEntries(instance), sizeof(int)));
  const Bytes dense = SaturatingMultiply(SaturatingMultiply(rows, cols), sizeof(int));
  return SaturatingAdd(total, SaturatingMultiply(dense, 2));
}

TByteText DescribeBytes(unsigned long long bytes) {
  TByteText text;
  constexpr Bytes kMebibyte = Bytes{1} << 20;
  if (bytes == UINT64_MAX) {
    std::snprintf(text.Text, sizeof text.Text, "more than %llu MiB", bytes / kMebibyte);
  } else {
    const Bytes mebibytes = bytes / kMebibyte + (bytes % kMebibyte != 0 ? 1 : 0);
    std::snprintf(text.Text, sizeof text.Text, "%llu MiB (%llu bytes)", mebibytes, bytes);
  }
  return text;
}

int BuildProblemRecord(const char* path, const TInstanceLists& instance, TGlobalS* record) {
  TGlobalS built = {};
  built.NumRow = instance.NumRow;
  built.NumCol = instance.NumCol;
  if (!BuildInstancePart(instance, &built) || BuildDerivedStructures(&built) == 0) {
    ReleaseRecord(&built);
    SayLoaderMessage("\n%s: the problem record needs %s of memory, which cannot be had\n", path,
                     DescribeBytes(ProblemRecordBytes(instance)).Text);
    return 0;
  }
  *record = built;
  return 1;
}
