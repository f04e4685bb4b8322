#include "classic/lagrange_bound.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>

#include "classic/bounding_run.h"
#include "classic/cost_fixing.h"
#include "classic/incidence_lists.h"
#include "classic/index_list.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"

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
// rounding must not change. The subgradient loops evaluate one subproblem
// many times over with new multipliers, so each active column's active rows
// are gathered once, in ActiveRows order, and reused while ActiveCols and
// ActiveRows stay as they were.

bool SameSubproblem(const TIncidenceLists& lists) {
  return lists.SubValid && lists.NumSubCols == GS.NumActiveCols &&
         lists.NumSubRows == GS.NumActiveRows &&
         std::memcmp(lists.SubCols, GS.ActiveCols, sizeof(int) * GS.NumActiveCols) == 0 &&
         std::memcmp(lists.SubRows, GS.ActiveRows, sizeof(int) * GS.NumActiveRows) == 0;
}

// Gathers, for each position of ActiveCols, the active rows of its column
// by walking ActiveRows in order, so each list comes out in that order. One
// walk fills the heads and counts the lists; only when some list is longer
// than its head does a second walk fill the full lists. When a column or a
// row stands twice in its list (never so in a search) the lists are not
// kept: the evaluation then falls back to the matrix.
void GatherSubproblem(TIncidenceLists& lists) {
  const int num_cols = GS.NumActiveCols;
  bool repeated_column = false;
  for (int i = 0; i < num_cols; i++) {
    const int col = GS.ActiveCols[i];
    if (lists.ColPosition[col] >= 0) repeated_column = true;
    lists.ColPosition[col] = i;
  }
  const int num_rows = GS.NumActiveRows;
  const std::size_t head_size = static_cast<std::size_t>(num_cols) * kSubHead;
  std::size_t* start = lists.SubStart;  // the length of list i goes to start[i + 1]
  std::fill(start, start + num_cols + 1, std::size_t{0});
  std::fill(lists.SubHead, lists.SubHead + head_size, num_rows);
  bool repeated_row = false;
  std::size_t width = 0;
  for (int j = 0; j < num_rows; j++) {
    const int row = GS.ActiveRows[j];
    // A row already placed in this walk stands at its earlier place; a place
    // left over from an earlier walk holds some other row, or lies beyond.
    const int earlier = lists.RowPlace[row];
    if (earlier < j && GS.ActiveRows[earlier] == row) repeated_row = true;
    lists.RowPlace[row] = j;
    for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
      const int position = lists.ColPosition[lists.RowColumn[k]];
      if (position < 0) continue;
      const std::size_t length = start[position + 1]++;
      if (length < kSubHead) {
        lists.SubHead[static_cast<std::size_t>(position) * kSubHead + length] = j;
      }
      width = std::max(width, length + 1);
    }
  }
  lists.PlaceWeight[num_rows] = 0.0f;
  if (repeated_row) {
    // The lists hold one entry per non-zero, so they cannot take a row
    // twice; the evaluation falls back to the matrix.
    for (int i = 0; i < num_cols; i++) lists.ColPosition[GS.ActiveCols[i]] = -1;
    lists.SubValid = false;
    return;
  }
  if (width > kSubHead) {
    for (int i = 0; i < num_cols; i++) start[i + 1] += start[i];
    // Fill from the front of each list, moving its start up as we go, then
    // move the starts back down by one list.
    for (int j = 0; j < num_rows; j++) {
      const int row = GS.ActiveRows[j];
      for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
        const int position = lists.ColPosition[lists.RowColumn[k]];
        if (position >= 0) lists.SubRow[start[position]++] = j;
      }
    }
    for (int i = num_cols; i > 0; i--) start[i] = start[i - 1];
    start[0] = 0;
  }
  for (int i = 0; i < num_cols; i++) lists.ColPosition[GS.ActiveCols[i]] = -1;

  std::memcpy(lists.SubCols, GS.ActiveCols, sizeof(int) * num_cols);
  std::memcpy(lists.SubRows, GS.ActiveRows, sizeof(int) * num_rows);
  lists.NumSubCols = num_cols;
  lists.NumSubRows = num_rows;
  lists.SubWidth = static_cast<int>(width);
  lists.SubValid = !repeated_column;
}

// The two lists being filled, in registers while the walk runs. The lists
// start empty and each column goes to exactly one of them, so neither can
// outgrow the NumActiveCols entries it has room for. Beside LagrCols goes
// each column's ActiveCols position, for the subgradient.
struct Split {
  int* positive = GS.PosCols;
  int* non_positive = GS.LagrCols;
  int* non_positive_position = nullptr;
  int num_positive = 0;
  int num_non_positive = 0;
  float lagrangian_sum = 0.0f;

  // A NaN reduced cost goes to PosCols.
  void Add(int col, float value, int position) {
    if (!(value <= 0.0f)) {
      positive[num_positive++] = col;
    } else {
      lagrangian_sum = lagrangian_sum + value;
      non_positive_position[num_non_positive] = position;
      non_positive[num_non_positive++] = col;
    }
  }
  float Finish() {
    GS.NumPosCols = num_positive;
    GS.NumLagrCols = num_non_positive;
    return lagrangian_sum;
  }
};

// The reduced cost of `col` straight from the dense matrix, for subproblems
// whose lists could not be kept.
float ReducedCostFromMatrix(int col) {
  float reduced = GS.Cost[col];
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    if (GS.Matrix[row][col] != 0) reduced = reduced - GS.Penalty[row];
  }
  return reduced;
}

// Positions of ActiveCols whose column is unfixed, ascending, gathered
// without a branch per column: after a few evaluations the fixing has taken
// out columns all over ActiveCols, and such a branch would be mispredicted
// as often as not.
void GatherLivePositions(TIncidenceLists& lists) {
  if (BoundingRun.fresh) {  // a run starts with every active column unfixed
    assert(std::none_of(GS.ActiveCols, GS.ActiveCols + GS.NumActiveCols,
                        [](int col) { return GS.IsFixed[col] != 0; }));
    std::iota(lists.LivePosition, lists.LivePosition + GS.NumActiveCols, 0);
    lists.NumLive = GS.NumActiveCols;
    return;
  }
  const int* active_cols = GS.ActiveCols;
  const int* is_fixed = GS.IsFixed;
  int* live = lists.LivePosition;
  int num_live = 0;
  for (int i = 0; i < GS.NumActiveCols; i++) {
    live[num_live] = i;
    num_live += is_fixed[active_cols[i]] == 0;
  }
  lists.NumLive = num_live;
}

// Takes the columns that the fixing has just fixed out of the live positions.
void DropFixedLivePositions(TIncidenceLists& lists) {
  const int* active_cols = GS.ActiveCols;
  const int* is_fixed = GS.IsFixed;
  int* live = lists.LivePosition;
  int kept = 0;
  for (int t = 0; t < lists.NumLive; t++) {
    live[kept] = live[t];
    kept += is_fixed[active_cols[live[t]]] == 0;
  }
  lists.NumLive = kept;
}

// The reduced costs of the live columns. Each column subtracts K
// multipliers, those of its rows in ActiveRows order and then the +0.0f of
// the padding place for the unused ones (x - (+0.0f) is x for every float
// x), so that the loop's length does not depend on the column. With kTails
// (K is then kSubHead) the rest of a longer list follows in turn.
template <int K, bool kTails>
void SplitLiveColumns(const TIncidenceLists& lists, Split* split) {
  static_assert(!kTails || K == kSubHead, "a tail follows a full head");
  const int* active_cols = GS.ActiveCols;
  const float* cost = GS.Cost;
  const float* weight = lists.PlaceWeight;
  const int* sub_head = lists.SubHead;
  const std::size_t* start = lists.SubStart;
  const int* sub_row = lists.SubRow;
  const int* live = lists.LivePosition;
  float* reduced = GS.RedCost;
  const int num_live = lists.NumLive;
  Split local = *split;  // in registers: the stores below cannot touch it
  for (int t = 0; t < num_live; t++) {
    const int i = live[t];
    const int col = active_cols[i];
    const int* head = sub_head + static_cast<std::size_t>(i) * kSubHead;
    float value = cost[col];
    for (int k = 0; k < K; k++) value = value - weight[head[k]];
    if (kTails) {
      for (std::size_t k = start[i] + kSubHead; k < start[i + 1]; k++) {
        value = value - weight[sub_row[k]];
      }
    }
    reduced[col] = value;
    local.Add(col, value, i);
  }
  *split = local;
}

#ifndef NDEBUG
// What weights_current vouches for: the weights are the multipliers, to the bit.
bool WeightsArePenalties(const TIncidenceLists& lists) {
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const float weight = lists.PlaceWeight[j];
    const float penalty = GS.Penalty[GS.ActiveRows[j]];
    if (std::memcmp(&weight, &penalty, sizeof(float)) != 0) return false;
  }
  return true;
}
#endif

// Fills RedCost, PosCols and LagrCols for the active unfixed columns and
// returns the sum of the reduced costs <= 0, in ActiveCols order.
float SplitColumnsByReducedCost() {
  TIncidenceLists& lists = IncidenceLists();
  TBoundingRun& run = BoundingRun;
  run.lagr_positions = false;
  run.norm_ready = false;
  run.place_subgrad = false;
  const bool same_run_subproblem =
      run.in_run && run.lists_ready && lists.NumSubRows == GS.NumActiveRows;
  if (!same_run_subproblem) {
    if (!SameSubproblem(lists)) GatherSubproblem(lists);
    GatherLivePositions(lists);
    run.lists_ready = run.in_run && lists.SubValid;
    run.weights_current = false;
  }
  run.fresh = false;
  Split split;
  split.non_positive_position = lists.LagrPosition;
  if (!lists.SubValid) {
    const int* live = lists.LivePosition;
    for (int t = 0; t < lists.NumLive; t++) {
      const int col = GS.ActiveCols[live[t]];
      GS.RedCost[col] = ReducedCostFromMatrix(col);
      split.Add(col, GS.RedCost[col], live[t]);
    }
    return split.Finish();
  }
  // ActiveRows is the subproblem's here, place for place.
  assert(!run.weights_current || WeightsArePenalties(lists));
  if (!run.weights_current) {
    for (int j = 0; j < GS.NumActiveRows; j++) lists.PlaceWeight[j] = GS.Penalty[GS.ActiveRows[j]];
    run.weights_current = run.lists_ready;
  }
  switch (lists.SubWidth) {
    case 0:
    case 1: SplitLiveColumns<1, false>(lists, &split); break;
    case 2: SplitLiveColumns<2, false>(lists, &split); break;
    case 3: SplitLiveColumns<3, false>(lists, &split); break;
    case 4: SplitLiveColumns<4, false>(lists, &split); break;
    default: SplitLiveColumns<kSubHead, true>(lists, &split); break;
  }
  run.lagr_positions = run.lists_ready && lists.SubWidth <= kSubHead;
  return split.Finish();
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

// Adds 1 to PlaceCount of each place in the lists of the LagrCols columns,
// found by their positions; the unused head places add to the padding place.
template <int K>
void CountLagrangianRowsOf(const TIncidenceLists& lists) {
  const int* sub_head = lists.SubHead;
  const int* position = lists.LagrPosition;
  int* count = lists.PlaceCount;
  for (int n = 0; n < GS.NumLagrCols; n++) {
    const int* head = sub_head + static_cast<std::size_t>(position[n]) * kSubHead;
    for (int k = 0; k < K; k++) count[head[k]]++;
  }
}

void CountLagrangianRows(const TIncidenceLists& lists) {
  switch (lists.SubWidth) {
    case 0:
    case 1: CountLagrangianRowsOf<1>(lists); break;
    case 2: CountLagrangianRowsOf<2>(lists); break;
    case 3: CountLagrangianRowsOf<3>(lists); break;
    default: CountLagrangianRowsOf<4>(lists); break;
  }
}

// Puts PlaceCount back to rest after CountLagrangianRows.
void ClearLagrangianRowCounts(const TIncidenceLists& lists) {
  for (int j = 0; j <= lists.NumSubRows; j++) lists.PlaceCount[j] = 0;
}

// Sets ColPosition for the columns of PosCols; false, with ColPosition left
// at rest, when a column stands there twice. Within a run whose lists hold
// the subproblem no column can: ActiveCols then has none twice.
bool MarkPosColumnPositions(const TIncidenceLists& lists) {
  if (BoundingRun.lists_ready) {
    for (int i = 0; i < GS.NumPosCols; i++) lists.ColPosition[GS.PosCols[i]] = i;
    return true;
  }
  bool repeated_column = false;
  for (int i = 0; i < GS.NumPosCols; i++) {
    const int col = GS.PosCols[i];
    repeated_column |= lists.ColPosition[col] >= 0;
    lists.ColPosition[col] = i;
  }
  if (repeated_column) {
    for (int i = 0; i < GS.NumPosCols; i++) lists.ColPosition[GS.PosCols[i]] = -1;
  }
  return !repeated_column;
}

// Completes SolCols into a cover of ActiveRows, as IsNotCoveredRow and
// IndexMinCost would row by row, but with coverage counts and PosCols
// positions kept in scratch arrays; false when a row is left that no column
// of PosCols can cover. SolCols holds LagrCols when this starts, so within a
// run their counts come from the run's lists. Most times every row is
// covered already, so the positions are set only once a row needs a column.
bool CompleteCoverGreedily() {
  const TIncidenceLists& lists = IncidenceLists();
  const bool counted_by_lists = BoundingRun.lagr_positions;
  const int seeded = GS.NumSolCols;
  if (counted_by_lists) {
    CountLagrangianRows(lists);
  } else {
    for (int i = 0; i < seeded; i++) CountRowsOf(lists, GS.SolCols[i], 1);
  }

  bool covered = true;
  bool positions_set = false;
  bool row_by_row = false;
  for (int i = 0; i < GS.NumActiveRows; i++) {
    const int row = GS.ActiveRows[i];
    // A row that no column covers counts as covered.
    // Within a run, ActiveRows is the subproblem's here, place for place.
    const bool seeded_cover = counted_by_lists && lists.PlaceCount[i] > 0;
    if (GS.RowNumOnes[row] == 0 || seeded_cover || lists.RowCount[row] > 0) continue;
    if (!positions_set && !MarkPosColumnPositions(lists)) {
      // A column twice in PosCols (never so in a search): positions cannot
      // be tracked per column, so take the plain row-by-row way from here;
      // the rows before this one are covered.
      row_by_row = true;
      for (int rest = i; rest < GS.NumActiveRows && covered; rest++) {
        const int next = GS.ActiveRows[rest];
        if (IsNotCoveredRow(next) == 1 && IndexMinCost(next) < 0) covered = false;
      }
      break;
    }
    positions_set = true;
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

  // The columns added here counted through their full lists, the seeded
  // ones through the run's lists or their full lists.
  const int added_end = row_by_row ? seeded : GS.NumSolCols;
  for (int i = seeded; i < added_end; i++) CountRowsOf(lists, GS.SolCols[i], -1);
  if (counted_by_lists) {
    ClearLagrangianRowCounts(lists);
  } else {
    for (int i = 0; i < seeded; i++) CountRowsOf(lists, GS.SolCols[i], -1);
  }
  if (positions_set) {
    for (int i = 0; i < GS.NumPosCols; i++) lists.ColPosition[GS.PosCols[i]] = -1;
  }
  return covered;
}

// Sum of the costs of SolCols, in list order.
float CostOfSolCols() {
  float cost = 0.0f;
  for (int i = 0; i < GS.NumSolCols; i++) cost = cost + GS.Cost[GS.SolCols[i]];
  return cost;
}

}  // namespace

TBoundingRun BoundingRun = {};

void BeginBoundingRun() {
  BoundingRun = {};
  BoundingRun.in_run = true;
  BoundingRun.fresh = true;
}

void EndBoundingRun() { BoundingRun = {}; }

bool SubgradientFromRunLists() {
  if (!BoundingRun.lagr_positions) return false;
  const TIncidenceLists& lists = incidence_lists_state::lists;  // current: the run's
  CountLagrangianRows(lists);
  const int places = lists.NumSubRows;
  int* count = lists.PlaceCount;
  float* component = lists.PlaceSubGrad;
  float norm = 0.0f;
  if (GS.NumActiveRows == places) {  // ActiveRows is the subproblem's, place for place
    const int* rows = lists.SubRows;
    float* subgradient = GS.SubGrad;
    for (int j = 0; j < places; j++) {
      const float value = 1.0f - static_cast<float>(count[j]);
      count[j] = 0;
      component[j] = value;
      subgradient[rows[j]] = value;
      norm = norm + value * value;
    }
    count[places] = 0;
    BoundingRun.place_subgrad = true;
  } else {  // the fixing has taken rows out, and moved others in ActiveRows
    for (int j = 0; j < places; j++) {
      component[j] = 1.0f - static_cast<float>(count[j]);
      count[j] = 0;
    }
    count[places] = 0;
    for (int i = 0; i < GS.NumActiveRows; i++) {
      const int row = GS.ActiveRows[i];
      const float value = component[lists.RowPlace[row]];
      GS.SubGrad[row] = value;
      norm = norm + value * value;
    }
  }
  BoundingRun.norm = norm;
  BoundingRun.norm_ready = true;
  return true;
}

bool MoveMultipliersByPlace(float Theta, float* SommaPenalties) {
  TBoundingRun& run = BoundingRun;
  run.norm_ready = false;
  const bool by_place = run.place_subgrad && run.weights_current;
  run.place_subgrad = false;
  run.weights_current = by_place;  // the new multipliers, or Penalty moved alone
  if (!by_place) return false;
  const TIncidenceLists& lists = incidence_lists_state::lists;  // current: the run's
  const int places = lists.NumSubRows;  // ActiveRows is the subproblem's, place for place
  float* weight = lists.PlaceWeight;
  const float* component = lists.PlaceSubGrad;
  const int* rows = lists.SubRows;
  float* penalty = GS.Penalty;
  // A multiplier not kept adds +0.0f to the sum, which leaves it as it is:
  // a sum of values >= 0 starting from +0.0f is never -0.0f.
  float sum = 0.0f;
  for (int j = 0; j < places; j++) {
    const float kept = PositivePart(weight[j] + Theta * component[j]);
    weight[j] = kept;
    penalty[rows[j]] = kept;
    sum = sum + kept;
  }
  *SommaPenalties = sum;
  return true;
}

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
  const unsigned long fixed_before = ColumnsFixedSoFar();
  SensAnal(*LowerBoundValue, *UpperBoundValue);
  // Within a run the later evaluations walk only the columns left unfixed.
  if (BoundingRun.lists_ready && ColumnsFixedSoFar() != fixed_before) {
    DropFixedLivePositions(IncidenceLists());
  }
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
