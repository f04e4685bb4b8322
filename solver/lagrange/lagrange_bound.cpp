#include "lagrange/lagrange_bound.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>

#include "lagrange/cost_fixing.h"
#include "lagrange/run_cover.h"
#include "problem/index_list.h"
#include "problem/problem_record.h"

// Every float operation below must round to single precision where it is
// written; a platform that evaluates floats in a wider format would change
// the bounds, and with them the whole search tree.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round to float at each step");

namespace {

// The greedy's cheapest cost before it has seen a column: above every cost,
// so that any column covering the row can be taken.
constexpr float kGreedyCostCeiling = std::numeric_limits<float>::infinity();

// The reduced cost of `col` under the multipliers of the active rows. The
// multipliers are subtracted one by one in ActiveRows order: the search
// compares bounds for exact equality, so the rounding must not change.
float ReducedCost(int col) {
  float reduced = GS.Cost[col];
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    if (GS.Matrix[row][col] != 0) reduced = reduced - GS.Penalty[row];
  }
  return reduced;
}

// Fills RedCost, PosCols and LagrCols for the active unfixed columns and
// returns the sum of the reduced costs <= 0, in ActiveCols order. A NaN
// reduced cost goes to PosCols.
float SplitColumnsByReducedCost() {
  float lagrangian_sum = 0.0f;
  for (int i = 0; i < GS.NumActiveCols; i++) {
    const int col = GS.ActiveCols[i];
    if (GS.IsFixed[col] != 0) continue;
    GS.RedCost[col] = ReducedCost(col);
    if (!(GS.RedCost[col] <= 0.0f)) {
      AddElement(GS.PosCols, &GS.NumPosCols, col, GS.NumActiveCols);
    } else {
      lagrangian_sum = lagrangian_sum + GS.RedCost[col];
      AddElement(GS.LagrCols, &GS.NumLagrCols, col, GS.NumActiveCols);
    }
  }
  return lagrangian_sum;
}

// Completes SolCols into a cover of ActiveRows; false when a row is left
// that no column of PosCols can cover.
bool CompleteCoverGreedily() {
  for (int i = 0; i < GS.NumActiveRows; i++) {
    const int row = GS.ActiveRows[i];
    if (IsNotCoveredRow(row) == 1 && IndexMinCost(row) < 0) return false;
  }
  return true;
}

// Sum of the costs of SolCols, in list order.
float CostOfSolCols() {
  float cost = 0.0f;
  for (int i = 0; i < GS.NumSolCols; i++) cost = cost + GS.Cost[GS.SolCols[i]];
  return cost;
}

}  // namespace

int LagrangeLB(float* UpperBoundValue, float* LowerBoundValue, float SommaPenalties,
               int* is_better) {
  GS.NumPosCols = 0;
  GS.NumLagrCols = 0;
  GS.NumSolCols = 0;
  *is_better = 0;

  LBTMP = SplitColumnsByReducedCost();
  LBTMP = LBTMP + (SommaPenalties + Fix);
  std::memcpy(GS.SolCols, GS.LagrCols, sizeof(int) * GS.NumLagrCols);
  GS.NumSolCols = GS.NumLagrCols;

  // Written as "not greater" so that equality and NaN are no improvement.
  if (!(LBTMP > *LowerBoundValue)) return 1;
  *is_better = 1;
  *LowerBoundValue = LBTMP;

  if (!CompleteCoverGreedily()) {
    std::printf("errore  in lagrange lb");
    Delete = 1;
    return 0;
  }
  const float cover_cost = CostOfSolCols() + Fix;
  if (cover_cost < *UpperBoundValue) {
    *UpperBoundValue = cover_cost;
    KeepRunCover(cover_cost);  // the fixing below relies on this cover
  }
  SensAnal(*LowerBoundValue, *UpperBoundValue);
  return 1;
}

int IsNotCoveredRow(int Row) {
  if (GS.RowNumOnes[Row] == 0) return 0;
  for (int i = 0; i < GS.NumSolCols; i++) {
    if (GS.Matrix[Row][GS.SolCols[i]] != 0) return 0;
  }
  return 1;
}

int IndexMinCost(int IndexNotCoveredRow) {
  const int row = IndexNotCoveredRow;
  float best_cost = kGreedyCostCeiling;
  int chosen_col = -1;
  int chosen_position = -1;
  for (int i = 0; i < GS.NumPosCols; i++) {
    const int col = GS.PosCols[i];
    if (GS.Matrix[row][col] == 1 && GS.Cost[col] < best_cost) {
      best_cost = GS.Cost[col];
      chosen_col = col;
      chosen_position = i;
    }
  }
  if (chosen_position == -1) return -1;
  DeleteElement(GS.PosCols, &GS.NumPosCols, chosen_position);
  AddElement(GS.SolCols, &GS.NumSolCols, chosen_col, GS.NumCol);
  return chosen_position;
}

int CalcolaUpperBound(float* UpperBound, TBrenchStruct* p) {
  *UpperBound = 0.0f;
  std::memcpy(GS.PosCols, p->FreeCols, sizeof(int) * p->NumFreeCols);
  GS.NumPosCols = p->NumFreeCols;
  std::memcpy(GS.SolCols, p->Combination, sizeof(int) * p->NumCombination);
  GS.NumSolCols = p->NumCombination;
  for (int i = 0; i < GS.NumRow; i++) {
    const int row = GS.RowIds[i];
    if (IsNotCoveredRow(row) == 1 && IndexMinCost(row) < 0) {
      std::printf("Solution non bouna sono in calcola upper bound");
      return 1;
    }
  }
  *UpperBound = CostOfSolCols();
  return 0;
}
