#pragma once

#include <cstddef>
#include <vector>

#include "bnb/pseudo_costs.h"
#include "bnb/subproblem.h"
#include "lagrange/lp_relaxation.h"

// The column a node's sons decide.

namespace covsolve::internal {

// What a node bounded by its LP relaxation branches with.
struct LpBranching {
  const double* x = nullptr;  // its LP solution per sub column; null: it has none
  // The relaxation that solved it, for strong branching's trials, with
  // the pseudo-costs they teach; null: the column nearest one half.
  LpRelaxation* trials = nullptr;
  PseudoCosts* pseudo_costs = nullptr;
};

// With the node's LP solution `lp.x`, a free fractional column: with
// `lp.trials`, the one reliability branching picks (the best by its
// pseudo-costs, where short LP trials replace those of columns too little
// tried), else the one whose value is nearest one half, the smaller
// reduced cost first among equals. Otherwise, or when x is whole: among
// the rows of the node's subproblem, the one with the fewest free columns
// (neither fixed by the node's decisions from `fixed_from` on, nor
// dropped during the node's own run), and of its free columns the one
// with the smallest reduced cost in `rc`. Its son with the column decided
// to 1 comes first. -1 when no free column is left. Measured against the
// free column of smallest reduced cost over the whole subproblem and
// against the column whose Lagrangian share is nearest one half: 2 to 5
// times fewer sons on set 6 and the larger random shapes.
int BranchColumn(const NodeState& node, const std::vector<double>& rc, const LpBranching& lp,
                 std::size_t fixed_from);

}  // namespace covsolve::internal
