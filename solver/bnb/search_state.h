#pragma once

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bnb/brancher.h"
#include "bnb/checkpoint.h"
#include "bnb/incumbent.h"
#include "bnb/node_bounder.h"
#include "bnb/node_memory.h"
#include "bnb/node_queue.h"
#include "bnb/subproblem.h"
#include "covsolve/types.h"
#include "lagrange/cover_heuristic.h"
#include "problem/cover_instance.h"
#include "problem/reduction.h"
#include "problem/stop_token.h"

// The state of one search: what its threads share (the core, the
// incumbent, the root's fixing, the open nodes, the stop, the counters and
// the reports), and what each thread has for itself (the scratch of the
// node it makes and bounds). The core's columns and rows are numbered its
// own way; everything here is in its numbering, and the instance's shows
// only in what is reported, through the reduction (problem/reduction.h).

namespace covsolve::internal {

// A cover of the instance known beforehand (Options::start, or a
// checkpoint's): its columns, ascending without repeats, checked by whoever
// gives it, and its cost.
struct StartCover {
  bool given = false;
  std::vector<int> columns;
  long long cost = 0;
};

struct SearchShared {
  SearchShared(const ReducedInstance& reduced_instance, const Options& search_options,
               const StartCover& start_cover, Clock::time_point started, int thread_count,
               int helper_count);

  const ReducedInstance& reduced;
  const CoverInstance& core;
  const Options& options;
  const Advanced& advanced;  // options.advanced
  const StartCover& start;   // in the instance's columns
  const int threads;
  const int helpers;  // of a distributed search: their slots follow the threads'
  // Of `threads`, those that search: fewer once one could not be started.
  std::atomic<int> threads_started;

  // The flag, the deadline and the node budget; the nodes bounded are
  // counted in it. Once stopped, every thread's work ends.
  StopToken stop;
  Incumbent incumbent;
  RootFixing root_fixing;  // kept by the root, read by every thread after
  NodeQueue queue;
  NodeMemory memory;  // keeps the queue's nodes within the memory limit
  std::atomic<long long> next_id{0};
  std::atomic<bool> bounded{false};    // the root's run has ended
  std::atomic<int> cover_searches{0};  // the local search's rounds begun
  // What a callback or the helpers' link threw, thrown on by SolveInstance.
  std::mutex failure_mutex;
  std::exception_ptr failure;

  // Checkpoints: the search's identity, what a resumed search brings, and
  // when the next one is due (seconds since the start; +inf: never).
  CheckpointIdentity identity;
  long long resumed_nodes = 0;
  double resumed_seconds = 0.0;
  std::atomic<double> next_checkpoint{HUGE_VAL};
  std::mutex checkpoint_mutex;   // one writer at a time, over the fault too
  std::string checkpoint_fault;  // the first write that failed
  int checkpoints = 0;           // written whole
  double checkpoint_seconds = 0; // the longest write

  // Reports to the caller (Options::on_progress and on_cover), one at a
  // time under report_mutex, made between nodes: the threads read without
  // the lock whether one is due.
  std::mutex report_mutex;
  std::atomic<double> next_progress;         // seconds since the start
  std::atomic<long long> bound_reported{0};  // the proven bound last reported
  std::atomic<int> cover_reported{0};        // the incumbent's version on_cover saw last

  double Seconds() const { return stop.Seconds(); }
};

// One thread's part of a search: the node it makes, its bounder, its
// brancher and the scratch of its covers, and its own copy of the columns
// that the root's fixing drops (brought up to date when it sees a better
// incumbent).
struct Worker {
  Worker(SearchShared* shared_search, int thread_index);

  SearchShared& shared;
  const int thread;
  IndexedVector<CoreCol, unsigned char> dropped;
  int dropped_version = 0;             // the incumbent's version `dropped` follows
  NodeState node;
  NodeBounder bounder;
  Brancher brancher;
  CoverWorkspace greedy;
  std::vector<CoreCol> scratch_cover;
  IndexedVector<CoreRow, float> father_u;  // a father's multipliers unpacked
  int root_improvements = 0;    // the root's better bounds so far
};

// Brings the worker's dropped columns up to the incumbent.
void RefreshDropped(Worker* w);

// The best proven bound on the core, a whole number: the smallest bound of
// the open nodes and of those the threads hold, or the incumbent's cost
// when that is smaller (nothing open: the search is over). The core's
// costs are all above 0, so 0 bounds it before the root has a bound. False
// when nothing bounds it (no cover and nothing open, which a search
// stopped at once may leave).
bool GlobalBound(const SearchShared& s, long long* bound);

// Reports to the caller what is due: a better cover to on_cover, and the
// progress to on_progress when a second has passed, the proven bound has
// risen or the cover improved since the last report; everything, with
// `force`. Called between nodes; whatever a callback throws is thrown on.
void ReportWhenDue(SearchShared* s, bool force);

// Writes the search's checkpoint now (the nodes the threads hold counted
// among the open ones). A write that fails is kept in checkpoint_fault and
// the search goes on. One that is not the `last` is given up when the
// search stops while it is written (the last one follows).
void SaveCheckpoint(SearchShared* s, bool last);

// Writes it when one is due; between nodes.
void SaveCheckpointWhenDue(SearchShared* s);

}  // namespace covsolve::internal
