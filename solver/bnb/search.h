#pragma once

#include "bnb/search_state.h"
#include "covsolve/types.h"
#include "problem/cover_instance.h"

// Exact branch and bound for weighted set covering: the instance is
// reduced (problem/reduction.h), its core bounded by Lagrangian bounds in
// double precision with a rounding margin (lagrange/dual_bound.h), covers
// are built from the multipliers (bnb/primal_heuristics.h), columns are
// fixed by their reduced costs against the incumbent, and nodes are
// expanded in best-bound order with dives (bnb/node_loop.h) until the
// incumbent is proved optimal or a limit stops the search. Costs are whole
// numbers, so a subproblem whose bound exceeds the incumbent's cost minus 1
// (by more than the margin) is pruned.

namespace covsolve::internal {

// Solves `instance` as Options say (its limits count from this call: the
// nodes and time of a resumed search are its own), starting from `start`
// when given (a cover of the instance, checked by the caller), on
// options.threads threads (0: the cores this process may use; 4096 at
// most), and options.helpers' processes too when there are some. With one
// thread the search is the same, node for node, from run to run; with
// more, the threads share the open nodes and the incumbent, and the order
// in which nodes are bounded depends on their timing. Memory that runs out
// during the search ends it with kOutOfMemory and what it had found;
// std::bad_alloc is thrown only when even the reduction or the search's
// own arrays cannot be had. Whatever a callback throws ends the search at
// once and is thrown on. A checkpoint that cannot be read or does not fit
// throws CheckpointFault (bnb/checkpoint.h); one that cannot be written is
// said in Result::checkpoint_fault. The result's cover is not checked
// here: the caller checks it. Keeps no state between calls: calls on
// different instances, or on the same one, may run at once on several
// threads.
Result SolveInstance(const CoverInstance& instance, const Options& options,
                     const StartCover& start);

}  // namespace covsolve::internal
