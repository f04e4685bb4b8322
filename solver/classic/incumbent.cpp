/*
 * Keeps the best cover as a sorted column list with its cost and level. A cover is put together
 * from the columns its node decided to 1 and, for a bounded node, those of RunCover; Settle then
 * completes the record. Whether a cover is better is not tested here, so callers compare costs
 * first.
 */
#include "classic/incumbent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "classic/memory.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"

namespace {

// Appends the columns that `node` has decided to 1. They are not among the
// node's free columns, so not in its run's cover either.
void AddDecidedToOne(TIncumbent* incumbent, const TBrenchStruct* node) {
  // Combination also holds columns decided otherwise, hence the test of ColValue.
  for (int i = 0; i < node->NumCombination; i++) {
    const int col = node->Combination[i];
    if (node->ColValue[col] == 1) incumbent->Cols[incumbent->NumCols++] = col;
  }
}

void Settle(TIncumbent* incumbent, const TBrenchStruct* node, float cost) {
  // Both sources append in their own order, so the ascending order is made here, after the last
  // append.
  std::sort(incumbent->Cols, incumbent->Cols + incumbent->NumCols);
  incumbent->Cost = cost;
  incumbent->Level = node->Level;
  incumbent->Found = 1;
}

}  // namespace

void InitIncumbent(TIncumbent* incumbent) {
  incumbent->Cols = NewArray<int>(GS.NumCol, "the best cover");
  incumbent->NumCols = 0;
  incumbent->Cost = 0.0f;
  incumbent->Level = 0;
  incumbent->Found = 0;
}

void FreeIncumbent(TIncumbent* incumbent) {
  std::free(incumbent->Cols);
  incumbent->Cols = nullptr;
}

void TakeRunCover(TIncumbent* incumbent, const TBrenchStruct* node, float cost) {
  // The array is reused from cover to cover: NumCol places suffice because no column enters twice.
  incumbent->NumCols = 0;
  for (int i = 0; i < RunCover.NumCols; i++) incumbent->Cols[incumbent->NumCols++] = RunCover.Cols[i];
  AddDecidedToOne(incumbent, node);
  Settle(incumbent, node, cost);
}

// A leaf needs no run cover: its decided columns are the whole cover, and PartialValue is its full
// cost.
void TakeLeafCover(TIncumbent* incumbent, const TBrenchStruct* leaf) {
  incumbent->NumCols = 0;
  AddDecidedToOne(incumbent, leaf);
  Settle(incumbent, leaf, leaf->PartialValue);
}

void Incumbent_disp(const TIncumbent* incumbent) {
  std::printf("\nIl livello e' %d \n", incumbent->Level);
  std::printf("Il costo della soluzione e' %f \n", static_cast<double>(incumbent->Cost));
  std::printf("\n Combination vale:\n");
  for (int i = 0; i < incumbent->NumCols; i++) std::printf("%d\t", incumbent->Cols[i]);
}
