#include "classic/subgradient.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "classic/bounding_run.h"
#include "classic/incidence_lists.h"
#include "classic/lagrange_bound.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"

namespace {

constexpr float kRunLowerBoundStart = -999999.0f;  // lower bound of a run before its first evaluation
// A run's upper bound starts where no cover can reach, so the first cover
// found is always taken, however dear. Until then the steps aim at
// kStepUpperBoundStart, which keeps them finite.
constexpr float kRunUpperBoundStart = std::numeric_limits<float>::infinity();
constexpr float kStepUpperBoundStart = 99999.0f;
constexpr int kStallLimit = 30;       // iterations without improvement before Alpha is halved
constexpr double kMinAlpha = 0.005;   // a run ends once Alpha falls below this
constexpr double kRootTarget = 1.05;  // the root steps toward 1.05 times its upper bound

// The bounds and counters of one bounding run.
struct Run {
  float lower_bound = kRunLowerBoundStart;
  float upper_bound = kRunUpperBoundStart;
  float penalty_sum = 0.0f;  // multipliers of ActiveRows, summed
  int stall = 0;             // evaluations without improvement since the last one or halving
  float alpha = 0.0f;
};

// Both loops start a run with no column fixed among the active ones.
void ClearActiveColumns() {
  for (int i = 0; i < GS.NumActiveCols; i++) {
    const int col = GS.ActiveCols[i];
    GS.RedCost[col] = 0.0f;
    GS.IsFixed[col] = 0;
  }
}

// Counts an evaluation without improvement; after kStallLimit of them in a
// row, halves Alpha and starts counting again.
void CountStall(Run* run) {
  run->stall = run->stall + 1;
  if (run->stall == kStallLimit) {
    run->stall = 0;
    run->alpha = static_cast<float>(run->alpha / 2.0);
  }
}

// Sum of the squared subgradient components of ActiveRows, in list order.
float SquaredNorm() {
  if (BoundingRun.norm_ready) return BoundingRun.norm;  // UpdateSub's, the same sum
  float norm = 0.0f;
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const float component = GS.SubGrad[GS.ActiveRows[j]];
    norm = norm + component * component;
  }
  return norm;
}

// The upper bound that a step aims at: the run's, once it has a cover.
float StepUpperBound(const Run& run) {
  return run.upper_bound == kRunUpperBoundStart ? kStepUpperBoundStart : run.upper_bound;
}

// The root step, in double precision toward 1.05 times the upper bound. A
// zero norm gives an infinite or NaN step, which the update turns into zero
// multipliers; no floating-point trap is enabled.
float RootStep(const Run& run) {
  const double step = static_cast<double>(run.alpha) *
                      (kRootTarget * static_cast<double>(StepUpperBound(run)) -
                       static_cast<double>(run.lower_bound)) /
                      static_cast<double>(SquaredNorm());
  return static_cast<float>(step);
}

// A son's step, in single precision toward the upper bound itself.
float SonStep(const Run& run) {
  return run.alpha * (StepUpperBound(run) - run.lower_bound) / SquaredNorm();
}

// Marks a bounding run for the evaluations, from the clearing of the
// active columns to every return, and starts the run's cover record.
struct RunScope {
  RunScope() {
    BeginBoundingRun();
    ClearRunCover();
  }
  ~RunScope() { EndBoundingRun(); }
};

bool AlphaTooSmall(const Run& run) { return static_cast<double>(run.alpha) < kMinAlpha; }

}  // namespace

float SubGradientLoop(TBrenchStruct* /*p*/, int NIteration, float Alpha,
                      int* is_optimal_reached) {
  Run run;
  run.alpha = Alpha;
  *is_optimal_reached = 0;
  ClearActiveColumns();
  const RunScope scope;
  for (int i = 0; i < GS.PenaltyDim; i++) {
    GS.Penalty[i] = 0.0f;
    GS.RowFixedCovered[i] = 0;
  }
  Fix = 0.0f;

  for (int iteration = 0; iteration < NIteration; iteration++) {
    int is_better = 0;
    // A failed greedy completion does not stop the root's run.
    (void)LagrangeLB(&run.upper_bound, &run.lower_bound, run.penalty_sum, &is_better);
    UpdateSub();
    if (AlphaTooSmall(run)) break;
    if (is_better == 1) {
      run.stall = 0;
      if (run.lower_bound == run.upper_bound) {
        ub = run.upper_bound;
        *is_optimal_reached = 1;
        std::printf("ho raggiunto l'ottimo");
        return LBTMP;
      }
    } else {
      CountStall(&run);
    }
    UpdateLagrngianPenalties(RootStep(run), &run.penalty_sum);
  }
  ub = run.upper_bound;
  return LBTMP;
}

float NodeSubGradientLoop(int /*k*/, TBrenchStruct* /*p*/, TBrenchStruct* padre, int NIteration,
                          float Alpha, int* is_optimal_reached) {
  Run run;
  run.alpha = Alpha;
  Fix = 0.0f;
  Delete = 0;
  ClearActiveColumns();
  const RunScope scope;
  *is_optimal_reached = 0;
  std::memcpy(GS.Penalty, padre->Penalty, sizeof(float) * GS.PenaltyDim);
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    GS.RowFixedCovered[row] = 0;
    run.penalty_sum = run.penalty_sum + GS.Penalty[row];
  }

  for (int iteration = 0; iteration < NIteration; iteration++) {
    int is_better = 0;
    if (LagrangeLB(&run.upper_bound, &run.lower_bound, run.penalty_sum, &is_better) == 0) {
      return LBTMP;  // no cover: Delete is set and the search drops the son
    }
    UpdateSub();
    if (AlphaTooSmall(run)) return run.lower_bound;
    if (is_better == 1) {
      run.stall = 0;
      if (run.lower_bound == run.upper_bound) {
        *is_optimal_reached = 1;
        return LBTMP;
      }
    } else {
      CountStall(&run);
    }
    UpdateLagrngianPenalties(SonStep(run), &run.penalty_sum);
  }
  return LBTMP;
}

// Counts the LagrCols columns over each row, then reads the counts of the
// active rows: the same integers as a scan of each active row against every
// LagrCols column. Within a run the counts come from the run's lists (see
// SubgradientFromRunLists), elsewhere from the column lists.
void UpdateSub() {
  if (SubgradientFromRunLists()) return;
  const TIncidenceLists& lists = IncidenceLists();
  for (int i = 0; i < GS.NumLagrCols; i++) {
    const int col = GS.LagrCols[i];
    for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
      lists.RowCount[lists.ColRow[k]]++;
    }
  }
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = GS.ActiveRows[j];
    GS.SubGrad[row] = 1.0f - static_cast<float>(lists.RowCount[row]);
  }
  for (int i = 0; i < GS.NumLagrCols; i++) {
    const int col = GS.LagrCols[i];
    for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
      lists.RowCount[lists.ColRow[k]] = 0;
    }
  }
}

// A multiplier not kept adds +0.0f to the sum, which leaves it as it is: a
// sum of values >= 0 starting from +0.0f is never -0.0f. Within a run whose
// lists hold exactly ActiveRows, the update goes by places, and the new
// multipliers are then the weights of the next evaluation.
void UpdateLagrngianPenalties(float Theta, float* SommaPenalties) {
  if (MoveMultipliersByPlace(Theta, SommaPenalties)) return;
  const int* active_rows = GS.ActiveRows;
  float* penalty = GS.Penalty;
  const float* subgradient = GS.SubGrad;
  float sum = 0.0f;
  for (int j = 0; j < GS.NumActiveRows; j++) {
    const int row = active_rows[j];
    const float moved = penalty[row] + Theta * subgradient[row];
    // "Greater than 0" is false for NaN, which an infinite step times a
    // zero component gives: such a multiplier is reset to 0.
    const float kept = PositivePart(moved);
    penalty[row] = kept;
    sum = sum + kept;
  }
  *SommaPenalties = sum;
}
