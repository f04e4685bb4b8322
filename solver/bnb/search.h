#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "problem/cover_instance.h"

// Exact branch and bound for weighted set covering: the instance is
// reduced (problem/reduction.h), its core bounded by Lagrangian bounds in
// double precision with a rounding margin (lagrange/dual_bound.h), covers
// are built from the multipliers, columns are fixed by their reduced costs
// against the incumbent, and nodes are expanded in best-bound order with
// dives until the incumbent is proved optimal or a limit stops the search.
// Costs are whole numbers, so a subproblem whose bound exceeds the
// incumbent's cost minus 1 (by more than the margin) is pruned.

namespace covsolve::internal {

class HelperChannel;  // bnb/distributed_search.h

enum class SearchStatus {
  kOptimal,      // the cover is optimal
  kNoCover,      // a row has no column: the instance has no cover
  kTimeLimit,    // stopped at the time limit
  kNodeLimit,    // stopped at the node limit
  kInterrupted,  // stopped by the stop flag
  kOutOfMemory,  // memory ran out: the cover and bound are the best found before
};

// What the search shows of itself while it runs, in the instance's terms.
struct SearchProgress {
  double seconds = 0.0;   // since the search started
  long long nodes = 0;    // nodes bounded so far, the root included
  long long open_nodes = 0;
  bool has_cover = false;
  long long cover_cost = 0;
  bool has_bound = false;  // always, but in the first moments of a search stopped at once
  long long bound = 0;     // the best proven lower bound, a whole number
};

struct SearchSettings {
  // Threads that expand nodes (the root is bounded on the calling thread
  // alone); at least 1.
  int threads = 1;
  double time_limit = -1.0;   // seconds; below 0: none
  long long node_limit = -1;  // nodes bounded; below 0: none
  // Set to stop the search as soon as it can; null: never.
  const std::atomic<bool>* stop = nullptr;
  // Called about every `progress_interval` seconds, whenever the incumbent
  // improves or the proven bound rises, and once more at the end; from
  // the search's threads, one call at a time (with on_cover too).
  std::function<void(const SearchProgress&)> on_progress;
  double progress_interval = 1.0;
  // Called with each better cover: its cost and its columns (instance
  // numbering, ascending).
  std::function<void(long long cost, const std::vector<int>& columns)> on_cover;
  // A cover of the instance known beforehand (columns ascending, without
  // repeats, checked by the caller) and its cost: the first incumbent.
  bool has_start = false;
  std::vector<int> start;
  long long start_cost = 0;
  // Checkpoints (bnb/checkpoint.h): written to `checkpoint` every
  // `checkpoint_every` seconds and when the search ends ("" : never); the
  // search goes on from the one at `resume` ("" : from the root).
  std::string checkpoint;
  double checkpoint_every = 60.0;
  std::string resume;
  // Other processes that expand nodes too (bnb/distributed_search.h);
  // null: none. Not owned.
  HelperChannel* helpers = nullptr;
};

struct SearchResult {
  SearchStatus status = SearchStatus::kOptimal;
  bool has_cover = false;
  long long cost = 0;        // of the cover, when there is one
  std::vector<int> columns;  // its columns, ascending
  bool has_bound = false;    // a lower bound is known (always, when a cover is)
  long long bound = 0;       // the best proven lower bound, a whole number
  long long nodes = 0;       // nodes bounded, the root included
  double seconds = 0.0;
  int uncovered_row = -1;    // with kNoCover: a row that no column covers
  int core_rows = 0;         // what the reduction left for the search
  int core_cols = 0;
  long long resumed_nodes = 0;   // of `nodes`, bounded before the checkpoint it resumed from
  double resumed_seconds = 0.0;  // spent before that checkpoint, in all
  // Why a checkpoint could not be written ("" when every one was): the
  // search went on without it.
  std::string checkpoint_fault;
  // The threads that searched: settings.threads, or fewer when the system
  // would start no more (0 when the search ended before it began).
  int threads = 0;
};

// Solves `instance` within the settings' limits (which count from this
// call: the nodes and time of a resumed search are its own), on settings.threads
// threads. With one thread the search is the same, node for node, from run
// to run; with more, the threads share the open nodes and the incumbent,
// and the order in which nodes are bounded depends on their timing. Memory that runs out
// during the search ends it with kOutOfMemory and what it had found;
// std::bad_alloc is thrown only when even the reduction or the search's
// own arrays cannot be had. Whatever a callback throws ends the search at
// once and is thrown on. A checkpoint that cannot be read, does not fit, or
// cannot be written throws CheckpointFault (bnb/checkpoint.h). Keeps no state between calls: calls on different
// instances, or on the same one, may run at once on several threads.
SearchResult SolveInstance(const CoverInstance& instance, const SearchSettings& settings);

}  // namespace covsolve::internal
