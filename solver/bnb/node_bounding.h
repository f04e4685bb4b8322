#pragma once

#include <vector>

#include "bnb/search_state.h"
#include "lagrange/dual_bound.h"

// Bounding the node whose subproblem is built: a subgradient run from
// multipliers in w->u (per sub row), offering the covers it builds from
// them to the incumbent. The root runs long, from multipliers that spread
// each row's cheapest column over its rows; a son starts from its father's
// multipliers and runs until its bound passes the incumbent's cost minus 1.

namespace covsolve::internal {

// True for a subproblem of so many columns a row (crew scheduling) that
// it is bounded over a pricing core (lagrange/pricing_core.h).
bool ManyColumnsPerRow(int rows, int cols);

// Multipliers for the root: each row's cheapest share of a column's cost
// (the cost spread over the column's rows).
void LoadRootMultipliers(Worker* w);

// Multipliers for a son: its father's `father_u` (per core row), per sub
// row.
void LoadMultipliers(Worker* w, const std::vector<float>& father_u);

// The multipliers of the node being bounded, per core row (0 for the rows
// its decisions cover), in single precision: they only seed its sons' runs.
std::vector<float> SaveMultipliers(const Worker& w);

// What a subproblem is bounded for: the root (a long run), a node of the
// search, or a trial of the cover refinement (covers only).
enum class BoundKind { kRoot, kNode, kTrial };

// Multipliers over the core: per core row (0 for the rows the node's
// decisions cover), with their reduced costs per core column (+infinity
// for the columns outside the node's subproblem).
struct CoreMultipliers {
  std::vector<float> u;
  std::vector<double> rc;
};

// Runs the subgradient steps on the node (long at the root), leaving the
// best multipliers in w->u and their reduced costs in w->rc. Covers built
// along the way are offered to the incumbent; a Lagrangian solution that
// covers the subproblem is offered as the cheapest cover below the node.
// A node of the search is then bounded by its LP too (BoundByLp); the
// root is left to its caller, which may refine the cover first.
// `subgradient`, when not null, receives the subgradient run's best
// multipliers and their reduced costs.
DualOutcome BoundSubproblem(Worker* w, BoundKind kind, CoreMultipliers* subgradient = nullptr);

// On a core of many columns a row (crew scheduling, where the LP's bound
// is close to the optimum and its solution tells which column to branch
// on), bounds the node built by the duals of its LP relaxation
// (lagrange/lp_relaxation.h) after its subgradient run, whose `outcome`,
// multipliers (w->u) and reduced costs (w->rc) it replaces where their
// bound, evaluated over the whole subproblem with its margin, is higher.
// Offers the cover rounded from the LP's solution, and keeps that solution
// in w->lp_x for the branching (empty when there is none).
void BoundByLp(Worker* w, DualOutcome* outcome);

// The core columns of the greedy cover built from the node's multipliers
// and reduced costs (w->u and w->rc, as BoundSubproblem leaves them), in
// the order the greedy took them, those it then found redundant left out;
// empty when it finds none. On many columns a row the greedy runs
// over their pricing core, as at the end of a subgradient run.
std::vector<int> GreedyCoverColumns(Worker* w);

}  // namespace covsolve::internal
