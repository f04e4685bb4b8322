#pragma once

#include <cstddef>
#include <vector>

#include "bnb/node_bounder.h"
#include "bnb/search_state.h"

// The primal heuristics: every cover the search finds comes through here,
// and only from here reaches the incumbent. They are fed each bounding's
// results (the greedy from the multipliers, the root's cover cadence, the
// Lagrangian solution that covers, the rounding of the LP's solution), and
// they run the searches of their own: the refinement near the incumbent
// and the local search (cover_refinement.cpp). A better cover drops
// columns by the root's reduced costs at once; the caller hears of it
// between nodes (ReportWhenDue).

namespace covsolve::internal {

// Offers a cover of the core (its columns, their cost) to the incumbent.
// True when it was taken.
bool SubmitCover(Worker* w, const std::vector<CoreCol>& cols, long long cost);

// Offers the columns decided to 1 at the node being made together with
// the sub columns `sub_cols[0 .. count)` of its subproblem (as the
// Lagrangian layer numbers them: plain ints of the subproblem).
void SubmitSubCover(Worker* w, const int* sub_cols, int count);

// Offers the columns decided to 1 at the node being made, those that its
// fixing from `fixed_from` on set to 1 included, when they cover every
// row: they are then the cheapest cover below the node (the core's costs
// are all above 0). Returns whether they do.
bool SubmitDecidedWhenWhole(Worker* w, std::size_t fixed_from);

// Bounds the node whose subproblem is built by a subgradient run of
// `kind` from the multipliers loaded into the worker's bounder, with its
// covers: before the run, when there is no incumbent yet, a greedy cover
// from the starting multipliers gives the steps a target; at the root,
// every root_cover_every-th better bound gives a greedy cover (where
// `between_steps`, when not null, is called too, at each better bound);
// after the run, its Lagrangian solution when it covers (the cheapest
// cover below the node), else, unless the run cut the node off or was
// stopped, the greedy cover of its final multipliers.
DualOutcome BoundWithCovers(Worker* w, BoundKind kind, void (*between_steps)(Worker*) = nullptr);

// On a core of many columns a row, bounds the node whose subproblem is
// built by its LP relaxation after its subgradient run (whose `outcome`
// the LP's duals replace where they prove more), and offers the cover
// rounded from the LP's solution.
void BoundByLpWithCovers(Worker* w, DualOutcome* outcome);

// The core columns of the greedy cover built from the bounder's
// multipliers and reduced costs, in the order the greedy took them, those
// it then found redundant left out; empty when it finds none.
std::vector<CoreCol> GreedyCoverColumns(Worker* w);

// True where the refinement dives: a core of many columns a row (crew
// scheduling) and dive_least_rows rows or more.
bool RefinementDives(const CoverInstance& core, const Advanced& advanced);

// A better incumbent where the bound is close but the cover is not: the
// columns of the incumbent that the root's multipliers like best are
// taken, enough of them to cover a share of the rows, and the rest of the
// instance is bounded by a short subgradient run from the root's
// multipliers, whose covers (those columns with a cover of the rest) are
// offered. Taking a small share first keeps the run close to the whole
// instance; larger shares search near the incumbent. After a better cover
// the shares start again from it. Where the refinement dives, each share
// starts a dive: the columns that the greedy takes first from a run's
// multipliers are taken too, and the rest is bounded again; before them, a
// local search over the columns those multipliers like best starts from
// the root's cover. Runs after the root's subgradient run (before its LP
// where it dives, else after the root is filed): `root_u` are multipliers
// of the root (per core row), `root_rc` their reduced costs (per core
// column, +infinity for columns not in its subproblem).
void RefineIncumbent(Worker* w, const IndexedVector<CoreRow, float>& root_u,
                     const IndexedVector<CoreCol, double>& root_rc);

// A local search for a cheaper cover (lagrange/cover_local_search.h) from
// the incumbent, in rounds: the first where every column costs the same at
// the start of the refinement, else once the search has bounded
// local_search_nodes nodes; each later one at ten times the nodes, with ten
// times the swaps; each on the first thread to see it due (and not on
// crew-scheduling instances of unequal costs, where the refinement runs
// one over the columns the root's multipliers like best, first, when it
// dives). Between nodes.
void SearchCheaperCoversWhenDue(Worker* w);

}  // namespace covsolve::internal
