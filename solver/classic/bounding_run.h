#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// What the evaluations of one bounding run (see BeginBoundingRun) share with
// the subgradient steps between them. Within a run ActiveCols stays as it
// is, ActiveRows only loses rows and IsFixed only goes from 0 to 1, and only
// the run's own steps move Penalty; these flags record which of the
// evaluation's working arrays that leaves valid. Every flag is false
// outside a run.
struct TBoundingRun {
  bool in_run;
  // No evaluation of the run has looked at the columns yet: all are unfixed.
  bool fresh;
  // The incidence lists hold the run's subproblem as the last gathering
  // found it (its ActiveRows may have lost rows since).
  bool lists_ready;
  // LagrPosition holds, entry for entry, the ActiveCols positions of
  // LagrCols as the last evaluation split them, and every list of the
  // subproblem is its head (SubWidth <= kSubHead).
  bool lagr_positions;
  // PlaceWeight holds Penalty of every place of the lists.
  bool weights_current;
  // PlaceSubGrad holds SubGrad of every place, and ActiveRows is the
  // subproblem's, place for place.
  bool place_subgrad;
  // UpdateSub's squared norm of SubGrad over ActiveRows, in list order.
  bool norm_ready;
  float norm;
};

extern TBoundingRun BoundingRun;

// UpdateSub through the run's lists: counts the rows of LagrCols, sets
// SubGrad over ActiveRows and keeps its squared norm. False, with nothing
// done, where the lists cannot serve.
bool SubgradientFromRunLists();

// UpdateLagrngianPenalties by places, where the run's lists hold the
// multipliers and the subgradient of exactly ActiveRows: moves them, writes
// them to Penalty and their sum to *SommaPenalties. Either way it settles
// the run's flags for the multipliers about to move; false, with nothing
// else done, where the lists do not hold them.
bool MoveMultipliersByPlace(float Theta, float* SommaPenalties);

// `value` when it is greater than 0, else +0.0f (so also for -0.0f and NaN:
// "greater than 0" is false for NaN, which an infinite step times a zero
// component gives, and such a multiplier is reset to 0). Compilers tend to
// write the comparison as a branch, which follows the signs of the
// subgradient and is mispredicted as often as not; SSE's MAXSS gives
// exactly this result (its second operand whenever the first is not greater).
inline float PositivePart(float value) {
#if defined(__SSE__)
  return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(value), _mm_setzero_ps()));
#else
  return value > 0.0f ? value : 0.0f;
#endif
}
