#pragma once

#include <csignal>

#include "problem/sparse_instance.h"

// The solver mode's search: exact branch and bound over an instance held as
// lists, with Lagrangian bounds in double precision, covers built from the
// multipliers, reduced-cost fixing against the incumbent, and limits. Costs
// are whole numbers, so a subproblem whose bound exceeds the incumbent's
// cost minus 1 (by more than the bound's rounding margin) is pruned.

enum class TSolveStatus {
  kOptimal,      // the cover is optimal
  kNoCover,      // a row has no column: the instance has no cover
  kTimeLimit,    // stopped at the time limit
  kNodeLimit,    // stopped at the node limit
  kInterrupted,  // stopped by the interrupt flag
};

// What the search shows of itself while it runs.
struct TSolveProgress {
  double seconds;       // since the search started
  long long nodes;      // nodes bounded so far
  long long open_nodes;
  bool has_cover;
  long long cover_cost;
  bool has_bound;       // always, but in the first moments of a search stopped at once
  long long bound;      // the best proven lower bound, a whole number
};

struct TSolveSettings {
  double time_limit = -1.0;  // seconds; below 0: none
  long long node_limit = -1;  // nodes bounded; below 0: none
  // Set (to non-zero) from a signal handler to stop the search as soon as
  // it can; null: never.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // Called about every `progress_interval` seconds, whenever the incumbent
  // improves or the proven bound rises, and once more at the end; null:
  // never. The values are the
  // instance's, the columns that the reduction took included.
  void (*on_progress)(void* context, const TSolveProgress& progress) = nullptr;
  void* progress_context = nullptr;
  double progress_interval = 1.0;
};

struct TSolveResult {
  TSolveStatus status = TSolveStatus::kOptimal;
  bool has_cover = false;
  long long cost = 0;      // of the cover, when there is one
  int* Cols = nullptr;     // its columns, 0-based, ascending
  int NumCols = 0;
  bool has_bound = false;  // a lower bound is known (always, when a cover is)
  long long bound = 0;     // the best proven lower bound, a whole number
  long long nodes = 0;     // nodes bounded, the root included
  double seconds = 0.0;
  int uncoverable_row = -1;  // with kNoCover: a row that no column covers
};

// Solves `instance` within the settings' limits. Returns false, with
// nothing held, when memory cannot be had.
bool SolveCover(const TSparseInstance& instance, const TSolveSettings& settings,
                TSolveResult* result);

void FreeSolveResult(TSolveResult* result);
