#pragma once

#include "bnb/search_state.h"

// The node loop, as every thread of a search and every helper of a
// distributed search runs it: take the next node, expand it (its sons
// bounded and filed), then do what is due, until nothing is left or the
// search stops.

namespace covsolve::internal {

struct NodeLoop {
  // Wait for nodes while another thread holds one whose sons may come; a
  // helper, alone with the nodes it was sent, ends when none is at hand.
  bool wait = true;
  // Take no node after this moment: a helper's work is so long.
  Clock::time_point until = Clock::time_point::max();
  // Between nodes, what is due to the search as a whole: nodes to or
  // from disk, the local search's rounds, the checkpoint, the reports to
  // the caller.
  bool duties = true;
};

void RunNodeLoop(Worker* w, const NodeLoop& loop);

}  // namespace covsolve::internal
