#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "bnb/pseudo_costs.h"
#include "bnb/subproblem.h"
#include "bnb/symmetry.h"
#include "covsolve/types.h"
#include "lagrange/lp_relaxation.h"
#include "problem/stop_token.h"

// The column a node's sons decide, and the columns the son that leaves it
// out leaves out with it: the branching rule, the pseudo-costs that
// reliability branching learns from its trials, and the orbits of the
// subproblem's symmetries.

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
// to 1 comes first. None (not valid()) when no free column is left.
CoreCol BranchColumn(const NodeState& node, const IndexedVector<SubCol, double>& rc,
                     const LpBranching& lp, std::size_t fixed_from, const Advanced& advanced);

// A node's branching: its column (none when no free column is left), the
// column's orbit under the symmetries of its subproblem (when it holds
// more than the column), and whether its sons are to look for symmetry.
struct Branching {
  CoreCol column;
  std::vector<CoreCol> orbit;
  bool symmetric = false;
};

// One thread's brancher: its pseudo-costs and its search for symmetry.
class Brancher {
 public:
  Brancher(const CoverInstance& core, const Advanced& advanced);

  // The branching of the node in `node`, bounded with the reduced costs
  // `rc` and (on many columns a row) the LP solution `lp_x` of `lp` (empty
  // when it has none), its fixing's decisions from `fixed_from` on. With
  // `trials` (the proof is near), reliability branching on the LP's
  // solution; with `look_for_symmetry` (the node's father had some, or it
  // is the root), the orbit of its column. `stop` may end the search for
  // symmetry early.
  Branching Choose(const NodeState& node, const IndexedVector<SubCol, double>& rc,
                   const IndexedVector<SubCol, double>& lp_x, LpRelaxation* lp, bool trials,
                   std::size_t fixed_from, bool look_for_symmetry, StopToken* stop);

 private:
  std::vector<CoreCol> Orbit(const NodeState& node, std::size_t fixed_from, CoreCol column,
                             bool* symmetric, StopToken* stop);

  const CoverInstance& core_;
  const Advanced& advanced_;
  SubproblemSymmetry symmetry_;
  std::unique_ptr<PseudoCosts> pseudo_costs_;  // made with the first trials
};

}  // namespace covsolve::internal
