/*
 * Turns an instance file into the batch's own arrays and, from there, into the global record GS.
 * ReadInstanceLists has the file parsed into vectors, and TakeLists copies them into separately
 * allocated arrays. Leggi chains that with BuildProblemRecord and publishes the result in GS,
 * which ControllaDati prints. Exceptions from the parser stop in ReadInstanceLists; its callers
 * see only 0 or 1.
 */
#include "classic/instance_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "classic/console.h"
#include "classic/memory.h"
#include "classic/problem_record.h"
#include "classic/record_build.h"
#include "problem/instance_file.h"

// The file is read by the instance file reader (problem/instance_file.h) in
// the row format; this side turns its faults into the batch's console lines,
// as the batch has always printed them, and hands its lists over in arrays
// of the fallible allocations, which the batch frees and its tests make fail.

namespace {

void ReportFileFault(const char* path, const covsolve::internal::FileFault& fault) {
  const bool missing =
      fault.kind() == covsolve::internal::FileFaultKind::kCannotOpen && fault.system_error() == ENOENT;
  if (missing) {
    std::printf("il file non c'\xE8");
    return;
  }
  std::printf("\n%s: %s\n", path, fault.text().c_str());
}

void ReportOutOfMemory(const char* path) {
  std::printf("\n%s: out of memory: the file's values cannot be held\n", path);
}

// A copy of `values` in a block of TryNewArray; null when it cannot be had.
template <typename T>
T* CopyToArray(const std::vector<T>& values) {
  // An empty list skips the copy, but its array must still be non-null, because TakeLists takes
  // any null as a failed allocation.
  T* array = TryNewArray<T>(values.size());
  if (array != nullptr && !values.empty()) {
    std::memcpy(array, values.data(), sizeof(T) * values.size());
  }
  return array;
}

}  // namespace

bool TakeLists(const covsolve::internal::InstanceLists& lists, TInstanceLists* instance) {
  *instance = TInstanceLists{};
  // The initializers follow the field order of TInstanceLists. All three copies are tried before
  // any is checked, so after a failure some may be held; they sit in a local record, and the
  // caller's stays empty until all have succeeded.
  TInstanceLists read = {lists.num_rows, lists.num_cols, CopyToArray(lists.costs),
                         CopyToArray(lists.row_start), CopyToArray(lists.row_cols)};
  if (read.Cost == nullptr || read.RowStart == nullptr || read.RowColumn == nullptr) {
    FreeInstanceLists(&read);
    return false;
  }
  *instance = read;
  return true;
}

int ReadInstanceLists(const char* path, TInstanceLists* instance) {
  *instance = TInstanceLists{};
  covsolve::internal::InstanceLists lists;
  try {
    lists = covsolve::internal::ReadInstanceFile(path, covsolve::Format::kRow);
  } catch (const covsolve::internal::FileFault& fault) {
    ReportFileFault(path, fault);
    return 0;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(path);
    return 0;
  }
  if (!TakeLists(lists, instance)) {
    ReportOutOfMemory(path);
    return 0;
  }
  return 1;
}

// Unlike LoadInstance, this goes from lists to record without checking the costs' range or the
// memory budget.
int Leggi(const char* path) {
  TInstanceLists instance = {};
  if (ReadInstanceLists(path, &instance) == 0) {
    GS = TGlobalS{};
    return 0;
  }
  TGlobalS record = {};
  const int built = BuildProblemRecord(path, instance, &record);
  // Runs whether or not the build succeeded, so the record must not point into these lists.
  FreeInstanceLists(&instance);
  if (built == 0) {
    GS = TGlobalS{};
    return 0;
  }
  // GS is overwritten without releasing what it held, hence the need for an empty GS on entry.
  GS = record;
  return 1;
}

// Every loop is bounded by GS's own counts, so an empty GS prints just the headings and still
// waits for both keys.
void ControllaDati() {
  std::printf("Array dei costi :\n");
  for (int c = 0; c < GS.NumCol; c++) std::printf("%f\t", static_cast<double>(GS.Cost[c]));
  std::printf("\nMatrice zero uno:\n");
  for (int r = 0; r < GS.NumRow; r++) {
    for (int c = 0; c < GS.NumCol; c++) std::printf("%d ", GS.Matrix[r][c]);
    std::printf("\n");
  }
  WaitForKey();
  std::printf("\nNumero uni per riga\n");
  for (int r = 0; r < GS.NumRow; r++) std::printf("%d\t", GS.RowNumOnes[r]);
  WaitForKey();
  std::printf("\nMatrice NumUno per Row:\n");
  for (int r = 0; r < GS.NumRow; r++) {
    for (int j = 0; j < GS.RowNumOnes[r]; j++) std::printf("%d ", GS.RowCols[r][j]);
    std::printf("\n");
  }
  std::printf("\nMatrice NumUno per Col:\n");
  for (int c = 0; c < GS.NumCol; c++) {
    for (int j = 0; j < GS.ColNumOnes[c]; j++) std::printf("%d ", GS.ColRows[c][j]);
    std::printf("\n");
  }
  std::printf("\nLe colonne sono :\n");
  for (int c = 0; c < GS.NumCol; c++) std::printf("%d", GS.ColIds[c]);
  std::printf("\nLe righe sono :\n");
  for (int r = 0; r < GS.NumRow; r++) std::printf("%d", GS.RowIds[r]);
}
