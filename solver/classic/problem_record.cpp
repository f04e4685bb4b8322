/*
 * Defines the global record with the bounding's shared values, and frees the record's arrays by
 * the row and column counts it still holds.
 */
#include "classic/problem_record.h"

#include <cstdlib>

#include "classic/incidence_lists.h"
#include "classic/run_cover.h"

TGlobalS GS = {};

float ub = 9999999.0f;
float LBTMP = 0.0f;
float Fix = 0.0f;
int Delete = 0;
int nodicreati = 0;
int Allowable = 0;

namespace {

void FreeArrayOfArrays(int** arrays, int count) {
  if (arrays == nullptr) return;
  // The entries go before the outer array that points to them; free ignores a null entry.
  for (int i = 0; i < count; i++) std::free(arrays[i]);
  std::free(arrays);
}

}  // namespace

void ReleaseRecord(TGlobalS* record) {
  std::free(record->Cost);
  std::free(record->ColIds);
  std::free(record->RowIds);
  FreeArrayOfArrays(record->Matrix, record->NumRow);
  FreeArrayOfArrays(record->ColRows, record->NumCol);
  FreeArrayOfArrays(record->RowCols, record->NumRow);
  std::free(record->ColNumOnes);
  std::free(record->RowNumOnes);
  std::free(record->PosCols);
  std::free(record->RedCost);
  std::free(record->LagrCols);
  std::free(record->SolCols);
  std::free(record->Penalty);
  std::free(record->SubGrad);
  std::free(record->ActiveCols);
  std::free(record->ActiveRows);
  std::free(record->IsFixed);
  std::free(record->FixedTo);
  std::free(record->RowFixedCovered);
}

// The pointers in GS are not cleared, so a second call before the next fill would free the same
// blocks twice.
void DeleteGS() {
  ReleaseRecord(&GS);
  ReleaseIncidenceLists();
  ReleaseRunCover();
}
