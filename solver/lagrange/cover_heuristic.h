#pragma once

#include <vector>

#include "lagrange/dual_bound.h"

// Covers built from Lagrangian multipliers: a greedy
// that weighs each column's cost against the multipliers of the rows it
// would newly cover, then the removal of columns that the others make
// redundant, dearest first.

namespace covsolve::internal {

// Scratch sized for the largest subproblem a search will cover.
struct CoverWorkspace {
  CoverWorkspace(int rows, int cols);
  std::vector<int> cover;            // per row: how many chosen columns cover it
  std::vector<double> gain;          // per column: its cost less the multipliers of its rows not yet covered
  std::vector<int> uncovered;        // per column: its rows not yet covered
  std::vector<int> heap;             // columns by score, smallest first
  std::vector<double> heap_key;      // the score each heap entry was filed with
  std::vector<int> chosen;           // the chosen columns
  std::vector<int> order;            // the columns in the order they were taken, redundant ones too
  std::vector<unsigned char> taken;  // per column
};

// Builds a cover of every row of `problem` (rows without columns excepted:
// the caller has none) guided by the multipliers `u`, and returns its
// cost, fixed_cost excluded; its columns go to workspace->chosen
// (*num_chosen of them), and the order in which they were taken to
// workspace->order, where those dropped as redundant have taken[] 0.
// Costs are whole numbers, so the sum is exact.
// `reduced_cost`, when not null, holds the reduced costs at `u` as
// EvaluateDual computes them (a subgradient run has them at hand), which
// spares computing them again.
double GreedyCover(const DualProblem& problem, const double* u, const double* reduced_cost,
                   CoverWorkspace* workspace, int* num_chosen);

}  // namespace covsolve::internal
