#include "lagrange/lagrange_bound.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>

#include "lagrange/cost_fixing.h"
#include "problem/incidence_lists.h"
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

// Reduced costs of the active unfixed columns, each its cost minus the
// multipliers of the active rows that it covers, subtracted one by one in
// ActiveRows order: the search compares bounds for exact equality, so that
// rounding must not change. Two ways give exactly that sequence:
//  - walking ActiveRows and, for each row, its columns (any row order);
//  - when ActiveRows is ascending, walking each column's rows, which are
//    ascending too, with the multiplier of an inactive row read as +0.0f:
//    x - (+0.0f) is x for every float x, so those rows change nothing.
// The second touches only the active columns' non-zeros and has no branch
// per element; the first only the active rows' non-zeros.

// Loads the active rows' multipliers into RowWeight and tells whether
// ActiveRows is strictly ascending. *row_work gets the active rows' length.
bool LoadRowWeights(const TIncidenceLists& lists, std::size_t* row_work) {
  bool ascending = true;
  int previous = -1;
  std::size_t work = 0;
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    lists.RowWeight[row] = GS.Penalty[row];
    ascending = ascending && row > previous;
    previous = row;
    work += lists.RowStart[row + 1] - lists.RowStart[row];
  }
  *row_work = work;
  return ascending;
}

void ClearRowWeights(const TIncidenceLists& lists) {
  for (int j = 0; j < GS.NumActiveRows; j++) lists.RowWeight[GS.ActiveRows[j]] = 0.0f;
}

// The two lists being filled, in registers while a walk runs. The lists
// start empty and each column goes to exactly one of them, so neither can
// outgrow the NumActiveCols entries it has room for.
struct Split {
  int* positive = GS.PosCols;
  int* non_positive = GS.LagrCols;
  int num_positive = 0;
  int num_non_positive = 0;
  float lagrangian_sum = 0.0f;

  // A NaN reduced cost goes to PosCols.
  void Add(int col, float value) {
    if (!(value <= 0.0f)) {
      positive[num_positive++] = col;
    } else {
      lagrangian_sum = lagrangian_sum + value;
      non_positive[num_non_positive++] = col;
    }
  }
  float Finish() {
    GS.NumPosCols = num_positive;
    GS.NumLagrCols = num_non_positive;
    return lagrangian_sum;
  }
};

float SplitByColumnWalk(const TIncidenceLists& lists) {
  const int* active_cols = GS.ActiveCols;
  const int num_active_cols = GS.NumActiveCols;
  const int* is_fixed = GS.IsFixed;
  const float* cost = GS.Cost;
  const float* weight = lists.RowWeight;
  const std::size_t* col_start = lists.ColStart;
  const int* col_row = lists.ColRow;
  float* reduced = GS.RedCost;
  Split split;
  for (int i = 0; i < num_active_cols; i++) {
    const int col = active_cols[i];
    if (is_fixed[col] != 0) continue;
    float value = cost[col];
    for (std::size_t k = col_start[col]; k < col_start[col + 1]; k++) {
      value = value - weight[col_row[k]];
    }
    reduced[col] = value;
    split.Add(col, value);
  }
  return split.Finish();
}

float SplitByRowWalk(const TIncidenceLists& lists) {
  // Local copies: the compiler cannot know that the stores below leave the
  // fields of GS alone, and would reload them for every column.
  const int* active_cols = GS.ActiveCols;
  const int num_active_cols = GS.NumActiveCols;
  const int* is_fixed = GS.IsFixed;
  float* reduced = GS.RedCost;
  unsigned char* counted = lists.ColMark;
  for (int i = 0; i < num_active_cols; i++) {
    const int col = active_cols[i];
    if (is_fixed[col] != 0) continue;
    reduced[col] = GS.Cost[col];
    counted[col] = 1;
  }
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    const float multiplier = GS.Penalty[row];
    const int* col = lists.RowColumn + lists.RowStart[row];
    const int* end = lists.RowColumn + lists.RowStart[row + 1];
    for (; col != end; ++col) {
      if (counted[*col] != 0) reduced[*col] = reduced[*col] - multiplier;
    }
  }
  Split split;
  for (int i = 0; i < num_active_cols; i++) {
    const int col = active_cols[i];
    if (is_fixed[col] != 0) continue;
    counted[col] = 0;
    split.Add(col, reduced[col]);
  }
  return split.Finish();
}

// Fills RedCost, PosCols and LagrCols for the active unfixed columns and
// returns the sum of the reduced costs <= 0, in ActiveCols order.
float SplitColumnsByReducedCost() {
  const TIncidenceLists& lists = IncidenceLists();
  std::size_t row_work = 0;
  const bool ascending = LoadRowWeights(lists, &row_work);
  // Rough costs of the two walks: the column walk reads the active columns'
  // non-zeros (their share of all of them) without a branch; the row walk
  // reads the active rows' non-zeros with a branch each, and the active
  // columns twice more.
  const std::size_t active_cols = static_cast<std::size_t>(GS.NumActiveCols);
  const std::size_t col_work =
      GS.NumCol == 0 ? 0 : lists.NumNonZeros * active_cols / static_cast<std::size_t>(GS.NumCol);
  float lagrangian_sum = 0.0f;
  if (ascending && col_work <= 2 * (row_work + active_cols)) {
    lagrangian_sum = SplitByColumnWalk(lists);
  } else {
    lagrangian_sum = SplitByRowWalk(lists);
  }
  ClearRowWeights(lists);
  return lagrangian_sum;
}

// Adds 1 (or `delta`) to RowCount of every row that `col` covers.
void CountRowsOf(const TIncidenceLists& lists, int col, int delta) {
  for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
    lists.RowCount[lists.ColRow[k]] += delta;
  }
}

// The greedy's choice for an uncovered row: among the PosCols columns that
// cover it, the cheapest, and of equally cheap ones the one standing first
// in PosCols, which is what a scan of PosCols in order finds. Returns its
// position in PosCols, or -1 when none covers the row.
int CheapestPosColumnFor(const TIncidenceLists& lists, int row) {
  float best_cost = kGreedyCostCeiling;
  int best_position = -1;
  for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
    const int col = lists.RowColumn[k];
    const int position = lists.ColPosition[col];
    if (position < 0) continue;
    const float cost = GS.Cost[col];
    if (cost < best_cost || (cost == best_cost && position < best_position)) {
      best_cost = cost;
      best_position = position;
    }
  }
  return best_position;
}

// Completes SolCols into a cover of ActiveRows, as IsNotCoveredRow and
// IndexMinCost would row by row, but with coverage counts and PosCols
// positions kept in scratch arrays; false when a row is left that no column
// of PosCols can cover.
bool CompleteCoverGreedily() {
  const TIncidenceLists& lists = IncidenceLists();
  for (int i = 0; i < GS.NumSolCols; i++) CountRowsOf(lists, GS.SolCols[i], 1);
  for (int i = 0; i < GS.NumPosCols; i++) lists.ColPosition[GS.PosCols[i]] = i;

  bool covered = true;
  for (int i = 0; i < GS.NumActiveRows; i++) {
    const int row = GS.ActiveRows[i];
    // A row that no column covers counts as covered.
    if (GS.RowNumOnes[row] == 0 || lists.RowCount[row] > 0) continue;
    const int position = CheapestPosColumnFor(lists, row);
    if (position < 0) {
      covered = false;
      break;
    }
    const int col = GS.PosCols[position];
    DeleteElement(GS.PosCols, &GS.NumPosCols, position);
    if (position < GS.NumPosCols) lists.ColPosition[GS.PosCols[position]] = position;
    lists.ColPosition[col] = -1;
    AddElement(GS.SolCols, &GS.NumSolCols, col, GS.NumCol);
    CountRowsOf(lists, col, 1);
  }

  for (int i = 0; i < GS.NumSolCols; i++) CountRowsOf(lists, GS.SolCols[i], -1);
  for (int i = 0; i < GS.NumPosCols; i++) lists.ColPosition[GS.PosCols[i]] = -1;
  return covered;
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
  if (cover_cost < *UpperBoundValue) *UpperBoundValue = cover_cost;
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
