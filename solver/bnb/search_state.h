#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "bnb/checkpoint.h"
#include "bnb/incumbent.h"
#include "bnb/node_queue.h"
#include "bnb/pseudo_costs.h"
#include "bnb/search.h"
#include "bnb/subproblem.h"
#include "bnb/symmetry.h"
#include "lagrange/cover_heuristic.h"
#include "lagrange/dual_bound.h"
#include "lagrange/lp_relaxation.h"
#include "problem/cover_instance.h"
#include "problem/reduction.h"

// The state of one search: what its threads share (the core, the
// incumbent, the root's fixing, the open nodes, the counters, limits and
// progress), and what each thread has for itself (the scratch of the node
// it makes and bounds). The core's columns and rows are numbered its own
// way; everything here is in its numbering, and the instance's shows only
// in what is reported.

namespace covsolve::internal {

using Clock = std::chrono::steady_clock;

struct SearchShared {
  SearchShared(const ReducedInstance& reduced_instance, const SearchSettings& search_settings,
               Clock::time_point started, int thread_count);

  const ReducedInstance& reduced;
  const CoverInstance& core;
  const SearchSettings& settings;
  const long long taken_cost;  // of the columns the reduction took: core costs leave it out
  const Clock::time_point start;
  const int threads;
  // Of `threads`, those that search: fewer once one could not be started.
  std::atomic<int> threads_started;
  const int helpers;  // of a distributed search: their slots follow the threads'

  Incumbent incumbent;
  RootFixing root_fixing;  // kept by the root, read by every thread after
  NodeQueue queue;
  std::atomic<long long> nodes{0};
  std::atomic<long long> next_id{0};
  std::atomic<bool> bounded{false};  // the root's run has ended
  std::atomic<int> cover_searches{0};  // the local search's rounds begun (bnb/cover_refinement.h)

  // The first stop (a limit, the stop flag, memory, a callback's fault)
  // ends every thread's work; `stop` says which.
  std::atomic<bool> stopped{false};
  std::mutex stop_mutex;
  SearchStatus stop = SearchStatus::kOptimal;
  std::exception_ptr failure;  // what a callback threw, thrown on by SolveInstance

  // Checkpoints: the search's identity, what a resumed search brings, and
  // when the next one is due (seconds since the start; +inf: never).
  CheckpointIdentity identity;
  long long resumed_nodes = 0;
  double resumed_seconds = 0.0;
  std::atomic<double> next_checkpoint{HUGE_VAL};
  std::mutex checkpoint_mutex;   // one writer at a time, over the fault too
  std::string checkpoint_fault;  // the first write that failed

  // The callbacks are called one at a time, under this. The threads ask
  // whether a report is due every few steps of every run: they read when
  // the next one is due and the bound last reported without the lock,
  // which they take only when a report is to be made.
  std::mutex report_mutex;
  std::atomic<double> next_progress;  // seconds since the start
  std::atomic<long long> bound_reported{0};  // the bound when BoundRose last saw it rise

  double Seconds() const;
};

// One thread's part of a search: the scratch of the node it makes and
// bounds, and its own copy of the columns that the root's fixing drops
// (brought up to date when it sees a better incumbent).
struct Worker {
  Worker(SearchShared* shared_search, int thread_index);

  SearchShared& shared;
  const int thread;
  std::vector<unsigned char> dropped;  // per core column
  int dropped_version = 0;             // the incumbent's version `dropped` follows
  NodeState node;
  std::vector<double> u;   // multipliers, per sub row
  std::vector<float> father_u;  // the father's multipliers unpacked, per core row
  std::vector<double> rc;  // reduced costs, per sub column
  DualWorkspace dual;
  CoverWorkspace greedy;
  std::vector<int> scratch_cover;
  // Symmetries: looked for at the root, and below a node whose subproblem
  // had some.
  SubproblemSymmetry symmetry;
  int root_improvements = 0;
  // The LP relaxation of the nodes it bounds, on a core of many columns a
  // row (made at its first use), and its solution at the node bounded
  // last, per sub column (empty when it has none).
  std::unique_ptr<LpRelaxation> lp;
  std::vector<double> lp_x;
  // What its trials taught the branching on the LP's solutions.
  std::unique_ptr<PseudoCosts> pseudo_costs;
};

// The LP solution of the node just bounded, per sub column, or null.
inline const double* LpSolution(const Worker& w) {
  return w.lp_x.empty() ? nullptr : w.lp_x.data();
}

// The columns of a core cover in the instance's numbering, with the
// columns the reduction took, ascending.
std::vector<int> InstanceColumns(const ReducedInstance& reduced, const std::vector<int>& cols);

// Brings the worker's dropped columns up to the incumbent.
void RefreshDropped(Worker* w);

// Offers a cover of the core (its columns, their cost) to the incumbent;
// a better one drops columns by the root's reduced costs and is reported.
void OfferCover(Worker* w, const std::vector<int>& cols, long long cost);

// Offers the columns decided to 1 at the node being made together with
// the sub columns `sub_cols[0 .. count)` of its subproblem.
void OfferSubCover(Worker* w, const int* sub_cols, int count);

// The best proven bound on the core, a whole number: the smallest bound of
// the open nodes and of those the threads hold, or the incumbent's cost
// when that is smaller (nothing open: the search is over). The core's
// costs are all above 0, so 0 bounds it before the root has a bound. False
// when nothing bounds it (no cover and nothing open, which a search
// stopped at once may leave).
bool GlobalBound(const SearchShared& s, long long* bound);

// Reports the progress when `force` is set or a report is due.
void ReportProgress(SearchShared* s, bool force);

// Writes the search's checkpoint now (the nodes the threads hold counted
// among the open ones). A write that fails is kept in checkpoint_fault and
// the search goes on.
void SaveCheckpoint(SearchShared* s);

// Writes it when one is due; between nodes.
void SaveCheckpointWhenDue(SearchShared* s);

// Stops the search with `status`, unless it has stopped already.
void StopSearch(SearchShared* s, SearchStatus status);

// Checks the limits and the stop flag; once one holds it stays so, for
// every thread. The node limit counts the nodes bounded, the root
// included, and is looked at between nodes (`between_nodes`); within a
// run it holds once the node being bounded lies beyond it.
bool ShouldStop(SearchShared* s, bool between_nodes);

// Counts a node about to be bounded: false, with the search stopped at
// its node limit, when the nodes bounded have reached it. Threads that
// look at the limit together take its last node one of them only.
bool ClaimNode(SearchShared* s);

// The same without the progress report that ShouldStop makes when one is
// due: it takes no lock but the stop's, so that it may be asked while the
// queue's lock is held.
bool LimitReached(SearchShared* s, bool between_nodes);

}  // namespace covsolve::internal
