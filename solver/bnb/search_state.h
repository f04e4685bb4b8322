#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "bnb/incumbent.h"
#include "bnb/node_queue.h"
#include "bnb/search.h"
#include "bnb/subproblem.h"
#include "bnb/symmetry.h"
#include "lagrange/cover_heuristic.h"
#include "lagrange/dual_bound.h"
#include "problem/cover_instance.h"
#include "problem/reduction.h"

// The state of one search, shared by its steps (bnb/search.cpp,
// bnb/node_bounding.cpp): the core it works on, the incumbent and the
// fixing it allows, the open nodes, the counters and limits, and the
// scratch that bounding a node needs. The core's columns and rows are
// numbered its own way; everything here is in its numbering, and the
// instance's shows only in what is reported.

namespace covsolve {

using Clock = std::chrono::steady_clock;

struct Search {
  Search(const ReducedInstance& reduced_instance, const SearchSettings& search_settings,
         Clock::time_point started);

  const ReducedInstance& reduced;
  const CoverInstance& core;
  const SearchSettings& settings;
  long long taken_cost;  // of the columns the reduction took: core costs leave it out
  Clock::time_point start;
  Clock::time_point last_progress;

  Incumbent incumbent;
  RootFixing root_fixing;
  NodeQueue queue;
  long long nodes = 0;
  long long next_id = 0;
  bool bounded = false;          // the root's run has ended
  long long bound_reported = 0;  // the bound when BoundRose last saw it rise
  // The bound of the node taken off the queue to be expanded, until its
  // sons are made: it still counts in the proven bound. +infinity: none.
  double expanding_bound = HUGE_VAL;
  SearchStatus stop = SearchStatus::kOptimal;
  bool stopped = false;

  // Scratch of the node being made and bounded.
  NodeState node;
  std::vector<double> u;   // multipliers, per sub row
  std::vector<double> rc;  // reduced costs, per sub column
  DualWorkspace dual;
  CoverWorkspace greedy;
  std::vector<int> scratch_cover;
  // Symmetries: looked for at the root, and below a node whose subproblem
  // had some.
  SubproblemSymmetry symmetry;
  int root_improvements = 0;
  int son_improvements = 0;

  double Seconds() const;
};

// The columns of a core cover in the instance's numbering, with the
// columns the reduction took, ascending.
std::vector<int> InstanceColumns(const ReducedInstance& reduced, const std::vector<int>& cols);

// Offers a cover of the core (its columns, their cost) to the incumbent;
// a better one drops columns by the root's reduced costs and is reported.
void OfferCover(Search* s, const std::vector<int>& cols, long long cost);

// Offers the columns decided to 1 at the node being made together with
// the sub columns `sub_cols[0 .. count)` of its subproblem.
void OfferSubCover(Search* s, const int* sub_cols, int count);

// The best proven bound on the core, a whole number: the smallest bound of
// the open nodes and of the node being expanded, or the incumbent's cost
// when that is smaller (nothing open: the search is over). The core's
// costs are all above 0, so 0 bounds it before the root has a bound. False
// when nothing bounds it (no cover and nothing open, which a search
// stopped at once may leave).
bool GlobalBound(const Search& s, long long* bound);

// Reports the progress when `force` is set or a report is due.
void ReportProgress(Search* s, bool force);

// Checks the limits and the stop flag; once one holds it stays so. The
// node limit counts the nodes bounded, the root included, and is looked at
// only between nodes (`between_nodes`): a run once started is finished,
// and the root is always bounded whole.
bool ShouldStop(Search* s, bool between_nodes);

}  // namespace covsolve
