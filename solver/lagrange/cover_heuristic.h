#pragma once

#include "lagrange/dual_bound.h"

// Covers built from Lagrangian multipliers, for the solver mode: a greedy
// that weighs each column's cost against the multipliers of the rows it
// would newly cover, then the removal of columns that the others make
// redundant, dearest first.

struct TCoverWorkspace {
  int* Cover;         // per row: how many chosen columns cover it
  double* Gain;       // per column: its cost less the multipliers of its rows not yet covered
  int* Uncovered;     // per column: its rows not yet covered
  int* Heap;          // columns by score, smallest first
  double* HeapKey;    // the score each heap entry was filed with
  int* Chosen;        // the chosen columns
  unsigned char* Taken;  // per column
};

bool InitCoverWorkspace(TCoverWorkspace* workspace, int rows, int cols);
void FreeCoverWorkspace(TCoverWorkspace* workspace);

// Builds a cover of every row of `problem` (rows without columns excepted:
// the caller has none) guided by the multipliers `u`, and returns its
// cost, FixedCost excluded; its columns go to workspace->Chosen
// (*num_chosen of them). Costs are whole numbers, so the sum is exact.
// `reduced_cost`, when not null, holds the reduced costs at `u` as
// EvaluateDual computes them (a subgradient run has them at hand), which
// spares computing them again.
double GreedyCover(const TDualProblem& problem, const double* u, const double* reduced_cost,
                   TCoverWorkspace* workspace,
                   int* num_chosen);
