#pragma once

#include <vector>

#include "bnb/search_state.h"

// A better incumbent where the bound is close but the cover is not: the
// columns of the incumbent that the root's multipliers like best are
// taken, enough of them to cover a share of the rows, and the rest of the
// instance is bounded by a short subgradient run from the root's
// multipliers, whose covers (those columns with a cover of the rest) are
// offered to the incumbent. Taking a small share first keeps the run close
// to the whole instance; larger shares search near the incumbent. After a
// better cover the shares start again from it. On large crew-scheduling
// instances each share starts a dive: the columns that the greedy takes
// first from a run's multipliers are taken too, and the rest is bounded
// again; before them, a local search over the columns those multipliers
// like best (each row's few of smallest reduced cost) starts from the
// root's cover.

namespace covsolve::internal {

// True where the refinement dives: a core of many columns a row (crew
// scheduling) and 1,000 rows or more.
bool RefinementDives(const CoverInstance& core);

// Runs the refinement after the root's subgradient run (before its LP
// where the refinement dives, else after the root is filed): `root_u` are
// multipliers of the root (per core row), `root_rc` their reduced costs
// (per core column, +infinity for columns not in its subproblem).
void RefineIncumbent(Worker* w, const std::vector<float>& root_u,
                     const std::vector<double>& root_rc);

// A local search for a cheaper cover (lagrange/cover_local_search.h) from
// the incumbent, in rounds: the first where every column costs the same at
// the start of the refinement, else once the search has bounded a
// thousand nodes; each later one at ten times the nodes, with ten times
// the swaps; each on the first thread to see it due (and not on
// crew-scheduling instances of unequal costs, where the refinement runs
// one over the columns the root's multipliers like best, first, when it
// dives). Called after each expansion.
void SearchCheaperCoversWhenDue(Worker* w);

}  // namespace covsolve::internal
