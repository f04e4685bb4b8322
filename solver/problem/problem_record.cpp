/*
 * Defines the program's shared globals and frees the arrays that GS holds.
 */
#include "problem/problem_record.h"

#include <cstdlib>

#include "lagrange/run_cover.h"

TGlobalS GS = {};

float ub = 9999999.0f;
float LBTMP = 0.0f;
float Fix = 0.0f;
int Delete = 0;
int nodicreati = 0;
int Allowable = 0;

namespace {

// The inner arrays go first, as their pointers live in the outer one; null with count 0 is
// harmless.
void FreeArrayOfArrays(int** arrays, int count) {
  for (int i = 0; i < count; i++) std::free(arrays[i]);
  std::free(arrays);
}

}  // namespace

// NumRow and NumCol must still match the allocated arrays. The pointers keep their old values, so
// GS must be reassigned before any reuse.
void DeleteGS() {
  std::free(GS.Cost);
  std::free(GS.ColIds);
  std::free(GS.RowIds);
  FreeArrayOfArrays(GS.Matrix, GS.NumRow);
  FreeArrayOfArrays(GS.ColRows, GS.NumCol);
  FreeArrayOfArrays(GS.RowCols, GS.NumRow);
  std::free(GS.ColNumOnes);
  std::free(GS.RowNumOnes);
  std::free(GS.PosCols);
  std::free(GS.RedCost);
  std::free(GS.LagrCols);
  std::free(GS.SolCols);
  std::free(GS.Penalty);
  std::free(GS.SubGrad);
  std::free(GS.ActiveCols);
  std::free(GS.ActiveRows);
  std::free(GS.IsFixed);
  std::free(GS.FixedTo);
  std::free(GS.RowFixedCovered);
  ReleaseRunCover();
}
