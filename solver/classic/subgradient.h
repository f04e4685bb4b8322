#pragma once

#include "classic/search_node.h"

// Bounds the root of the instance in GS: at most NIteration subgradient
// iterations with step parameter Alpha, starting from zero multipliers. Sets
// ub to the cheapest greedy cover of the run and returns the Lagrangian value
// of the last evaluation. *is_optimal_reached becomes 1 when the run's lower
// bound met its upper bound ("ho raggiunto l'ottimo" is printed). `p` is
// not read.
float SubGradientLoop(TBrenchStruct* p, int NIteration, float Alpha, int* is_optimal_reached);

// Bounds a son whose rows and free columns are loaded in GS, starting from
// the multipliers of its father `padre`. ub is left alone. Returns the
// Lagrangian value of the last evaluation, or the run's lower bound when the
// step parameter has become too small; returns at once, with Delete set,
// when the subproblem turns out to have no cover. `k` and `p` are not read.
float NodeSubGradientLoop(int k, TBrenchStruct* p, TBrenchStruct* padre, int NIteration,
                          float Alpha, int* is_optimal_reached);

// SubGrad[row] = 1 - (number of LagrCols columns covering row), for each
// row of ActiveRows: the subgradient at the Lagrangian solution.
void UpdateSub();

// Moves the multipliers of ActiveRows by Theta * SubGrad and projects them
// onto the non-negative values (a NaN becomes 0); *SommaPenalties receives
// their new sum.
void UpdateLagrngianPenalties(float Theta, float* SommaPenalties);
