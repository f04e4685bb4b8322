#include "bnb/search.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "bnb/distributed_search.h"
#include "bnb/node_expansion.h"
#include "bnb/node_loop.h"
#include "bnb/primal_heuristics.h"
#include "problem/reduction.h"

// Glossary. The core is what the reduction leaves of the instance; the
// search works on it alone and numbers its rows and columns its own way. A
// node's subproblem is the core less its decisions (bnb/subproblem.h).

namespace covsolve::internal {
namespace {

// The cores this process may run on; 1 when that cannot be told.
int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

// The root's subgradient multipliers over the core: per core row (0 for
// the rows its decisions cover), with their reduced costs per core column
// (+infinity for the columns outside its subproblem). The cover refinement
// starts from these, not from the LP's duals that the root may take for
// its bound (a vertex, with many rows at 0, by which the greedy weighs the
// columns poorly).
struct RootMultipliers {
  IndexedVector<CoreRow, float> u;
  IndexedVector<CoreCol, double> rc;
};

RootMultipliers SaveRootMultipliers(Worker* w) {
  const Subproblem& sub = w->node.sub();
  RootMultipliers root;
  root.u = w->bounder.SavedMultipliers(sub);
  root.rc.assign(static_cast<std::size_t>(w->shared.core.num_cols()), HUGE_VAL);
  for (SubCol j : sub.Cols()) root.rc[sub.col_id[j]] = w->bounder.rc()[j];
  return root;
}

// On large crew-scheduling instances the cover refinement runs between
// the root's subgradient run and its LP, which may take minutes there: the
// dives then improve the cover from the first seconds. The root is built
// again after it, with the run's multipliers and reduced costs from `root`
// (the multipliers in single precision, as they go to the root's sons
// anyway).
void RefineBeforeRootLp(Worker* w, const RootMultipliers& root) {
  w->node.Clear();
  RefineIncumbent(w, root.u, root.rc);
  w->node.Apply(nullptr, {});
  w->node.Build();
  const Subproblem& sub = w->node.sub();
  w->bounder.LoadMultipliers(sub, root.u);
  for (SubCol j : sub.Cols()) w->bounder.rc()[j] = root.rc[sub.col_id[j]];
}

// Between the steps of the root's long run, what the caller is due.
void ReportBetweenRootSteps(Worker* w) { ReportWhenDue(&w->shared, false); }

// Bounds the whole core at the root, on the calling thread. Returns false
// when the root settles the instance (or a limit stops it) and nothing is
// left to search. The root's subgradient multipliers go to *root; the
// refinement runs here where it dives, else after the root.
bool BoundRoot(Worker* w, RootMultipliers* root, bool file_root) {
  SearchShared* s = &w->shared;
  s->stop.nodes() = 1;
  NodeState& node = w->node;
  node.Apply(nullptr, {});
  node.Build();
  if (node.sub().num_rows() == 0) {
    s->bounded = true;  // by the cover its decisions make, which is optimal
    SubmitSubCover(w, nullptr, 0);
    node.Clear();
    return false;
  }
  w->bounder.LoadRootMultipliers(node.sub());
  DualOutcome outcome = BoundWithCovers(w, BoundKind::kRoot, ReportBetweenRootSteps);
  *root = SaveRootMultipliers(w);
  // Until the root is filed, its bound stands for it (also when memory
  // runs out before it is).
  s->queue.Hold(w->thread, outcome.bound - outcome.margin);
  s->bounded = true;
  if (!outcome.exact && !outcome.cut_off && !outcome.stopped) {
    if (RefinementDives(s->core, s->advanced)) RefineBeforeRootLp(w, *root);
    BoundByLpWithCovers(w, &outcome);
  }
  const double bound = outcome.bound - outcome.margin;
  s->queue.Hold(w->thread, bound);
  s->root_fixing.Keep(bound, s->core.num_cols(), node.sub(), w->bounder.rc());
  w->dropped_version = -1;  // the fixing is new
  RefreshDropped(w);
  if (outcome.cut_off || s->incumbent.Beaten(bound)) {
    s->queue.Done(w->thread);
    node.Clear();
    return false;
  }
  // The root is filed as any son is, but a stopped root is kept whole,
  // with no fixing, so that its bound stands. A resumed search files the
  // nodes of its checkpoint instead: its root's run gives the fixing only.
  if (file_root && outcome.stopped) {
    Branching branching;
    branching.column =
        BranchColumn(node, w->bounder.rc(), LpBranching{}, node.decided().size(), s->advanced);
    KeepOpen(w, DecisionPath(), 1, bound, nullptr, std::move(branching));
  } else if (file_root) {
    // Symmetries are looked for on subproblems of a size where finding
    // them costs less than bounding them.
    const bool look = node.sub().cols.entries.size() <=
                      static_cast<std::size_t>(s->advanced.most_symmetry_entries);
    FixAndFile(w, DecisionPath(), 1, bound, look);
  }
  s->queue.Done(w->thread);
  node.Clear();
  return !outcome.stopped && (!file_root || s->queue.size() > 0);
}

// Runs `work` on a thread of the search, ending the whole search on a
// fault: memory that runs out (what it had found stands), or whatever a
// callback or the helpers' link threw (thrown on by SolveInstance). The
// node the thread held stays counted in the proven bound.
template <typename Work>
void RunGuarded(SearchShared* s, const Work& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    s->stop.Stop(Status::kOutOfMemory);
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(s->failure_mutex);
      if (!s->failure) s->failure = std::current_exception();
    }
    s->stop.Stop(Status::kInterrupted);
  }
  s->queue.Wake();
}

// The root on the calling thread, then the tree on `threads` threads (the
// calling one and threads - 1 more, each with its own scratch) and the
// helpers' thread, if the search has helpers.
void RunSearch(SearchShared* s, Worker* first, bool resuming) {
  RootMultipliers root;
  if (!BoundRoot(first, &root, !resuming)) return;
  if (!RefinementDives(s->core, s->advanced)) RefineIncumbent(first, root.u, root.rc);
  // A thread that cannot be started (the system gives the process no
  // more, or no memory for one) leaves the search to those that could be:
  // no more are tried, and the result says how many searched.
  std::vector<std::thread> others;
  const auto start = [&others](auto work) {
    try {
      others.emplace_back(std::move(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  // The helpers are served from a thread of their own.
  if (s->helpers > 0) {
    start([s] { RunGuarded(s, [s] { ServeHelpers(s, s->options.helpers); }); });
  }
  for (int t = 1; t < s->threads; t++) {
    const bool started = start([s, t] {
      RunGuarded(s, [s, t] {
        Worker worker(s, t);  // memory for its scratch may run out too
        RunNodeLoop(&worker, NodeLoop{});
      });
    });
    if (!started) {
      s->threads_started = t;
      break;
    }
  }
  RunGuarded(s, [first] { RunNodeLoop(first, NodeLoop{}); });
  for (std::thread& other : others) other.join();
}

// The result's status and bound, in the instance's terms: found while the
// open nodes still count in the bound.
void FillStatusAndBound(const SearchShared& s, Result* result) {
  result->nodes = s.stop.nodes().load();
  // A limit seen once the bound had already met the cover (the last open
  // node settled, or a stopped run that proved it) stops nothing.
  long long bound = 0;
  const bool has_bound = GlobalBound(s, &bound);
  const bool settled = !s.stop.stopped() ||
                       (s.incumbent.has_cover() && has_bound && bound >= s.incumbent.cost());
  result->status = settled ? Status::kOptimal : s.stop.reason();
  result->has_bound = settled || has_bound;
  result->bound = result->has_bound
                      ? s.reduced.InstanceCost(settled ? s.incumbent.cost() : bound)
                      : 0;
}

// The result's cover in the instance's numbering: the core cover mapped
// back, or the start cover while nothing beat it.
void FillCover(const SearchShared& s, Result* result) {
  result->has_cover = s.incumbent.has_cover();
  if (!result->has_cover) return;
  result->cost = s.reduced.InstanceCost(s.incumbent.cost());
  result->columns =
      s.incumbent.outside() ? s.start.columns : s.reduced.InstanceColumns(s.incumbent.columns());
}

// Frees the nodes left in `queue` on up to `threads` threads: a search
// stopped by a limit may leave millions open, whose freeing on one thread
// takes seconds past the limit. Each thread frees the nodes of some of the
// search's threads: what a thread allocated lies in its own arena of the
// allocator, whose lock the freeing threads would otherwise take in turn.
// With no memory for their lists (the search may have run out), the
// calling thread frees them.
void ReleaseOpenNodes(NodeQueue* queue, int threads) {
  constexpr std::size_t kNodesPerThread = 20000;
  std::vector<std::unique_ptr<OpenNode>> nodes;
  std::vector<std::size_t> first;  // part p's nodes: [first[p], first[p + 1])
  try {
    std::vector<std::unique_ptr<OpenNode>> open = queue->TakeAll();
    const std::size_t parts =
        std::min<std::size_t>(std::max(1, threads), open.size() / kNodesPerThread + 1);
    const auto part_of = [parts](const OpenNode& node) {
      return static_cast<std::size_t>(node.maker) % parts;
    };
    first.assign(parts + 1, 0);
    for (const auto& node : open) first[part_of(*node) + 1]++;
    for (std::size_t part = 0; part < parts; part++) first[part + 1] += first[part];
    nodes.resize(open.size());
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (auto& node : open) nodes[next[part_of(*node)]++] = std::move(node);
  } catch (const std::bad_alloc&) {
    queue->Clear();
    return;
  }
  const auto release = [&nodes, &first](std::size_t part) {
    for (std::size_t k = first[part]; k < first[part + 1]; k++) nodes[k].reset();
  };
  const std::size_t parts = first.size() - 1;
  std::vector<std::thread> others;
  std::size_t part = 1;
  for (; part < parts; part++) {
    try {
      others.emplace_back(release, part);
    } catch (const std::exception&) {
      break;
    }
  }
  for (; part < parts; part++) release(part);
  release(0);
  for (std::thread& other : others) other.join();
}

// The result of a search stopped before it began: the better of the start
// cover and the checkpoint's, if any, and the bound that holds for every
// cover, the sum of the costs below 0.
void StoppedBeforeSearch(const CoverInstance& instance, const StartCover& start,
                         const Checkpoint& resumed, Status status, Result* result) {
  result->status = status;
  result->has_bound = true;
  result->bound = 0;
  for (long long cost : instance.costs) result->bound += std::min(cost, 0LL);
  const bool start_better = start.given && (!resumed.has_cover || start.cost < resumed.cost);
  result->has_cover = start_better || resumed.has_cover;
  result->cost = start_better ? start.cost : resumed.cost;
  result->columns = start_better ? start.columns : resumed.cover;
  result->nodes = resumed.nodes;
}

// The first cover of the search: the caller's start, or the checkpoint's
// when it is better.
StartCover FirstCover(const StartCover& start, const Checkpoint& resumed) {
  if (!resumed.has_cover || (start.given && start.cost <= resumed.cost)) return start;
  StartCover first;
  first.given = true;
  first.columns = resumed.cover;
  first.cost = resumed.cost;
  return first;
}

// The open nodes of the checkpoint `resumed`, read from `path`, filed in
// the search as they are read (and sent to disk as its memory requires),
// the first as `first`'s dive, as the search left them; and its batches
// on disk listed (their files stay the checkpoint's).
void Resume(const std::string& path, Checkpoint* resumed, SearchShared* s, Worker* first) {
  DecodeOpenNodes(
      path, s->reduced, resumed,
      [s, first](std::unique_ptr<OpenNode> node) {
        s->queue.File(first->thread, std::move(node));
        s->memory.KeepWithin(&s->stop);
      },
      [s](const NodeBatch& batch) { s->queue.AddBatch(batch); });
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

Result SolveInstance(const CoverInstance& instance, const Options& options,
                     const StartCover& start) {
  const Clock::time_point started = Clock::now();
  Result result;
  // The checkpoint to go on from is read and checked first, so that one
  // that does not fit is refused however soon the search stops, and the
  // cover of one that fits is reported even then.
  Checkpoint resumed;
  if (!options.resume.empty()) resumed = ReadCheckpoint(options.resume, instance);
  result.resumed_nodes = resumed.nodes;
  result.resumed_seconds = resumed.seconds;
  // The reduction heeds the flag and the time limit; the search has a
  // stop of its own, on the same clock.
  StopToken reduction_stop(options.stop, started, options.time_limit, -1);
  const ReducedInstance reduced = Reduce(instance, options.advanced, &reduction_stop);
  if (reduced.stopped) {
    StoppedBeforeSearch(instance, start, resumed, reduction_stop.reason(), &result);
    result.seconds = SecondsSince(started);
    return result;
  }
  if (reduced.uncoverable_row >= 0) {
    result.status = Status::kNoCover;
    result.uncovered_row = reduced.uncoverable_row;
    result.nodes = resumed.nodes;
    result.seconds = SecondsSince(started);
    return result;
  }
  result.core_rows = reduced.core.num_rows();
  result.core_columns = reduced.core.num_cols();
  const StartCover first = FirstCover(start, resumed);
  const int threads =
      std::min(kMostThreads, options.threads > 0 ? options.threads : UsableCores());
  const int helpers = options.helpers != nullptr ? options.helpers->helpers() : 0;
  SearchShared s(reduced, options, first, started, threads, helpers);
  s.resumed_nodes = resumed.nodes;
  s.resumed_seconds = resumed.seconds;
  if (!options.checkpoint.empty() || !options.resume.empty() || helpers > 0) {
    s.identity = IdentityOf(instance, reduced);
  }
  if (!options.checkpoint.empty()) s.next_checkpoint = options.checkpoint_every;
  if (first.given) s.incumbent.OfferOutside(reduced.CoreCost(first.cost));
  {
    Worker worker(&s, 0);
    std::string why;
    if (!s.memory.Start(&why)) throw MemoryLimitFault(why);
    if (!options.resume.empty()) Resume(options.resume, &resumed, &s, &worker);
    try {
      RunSearch(&s, &worker, !options.resume.empty());
    } catch (const std::bad_alloc&) {
      // On the calling thread, before the tree's threads: the root's
      // bounding or filing. What the queue holds still bounds every cover
      // not yet seen.
      s.stop.Stop(Status::kOutOfMemory);
    }
  }
  if (s.failure) std::rethrow_exception(s.failure);
  // The last checkpoint: where the search ended (nothing open when it is
  // over), so that a run stopped by a limit or a signal can go on.
  if (!options.checkpoint.empty()) SaveCheckpoint(&s, true);
  FillStatusAndBound(s, &result);
  result.peak_disk_nodes = s.memory.peak_disk_nodes();
  result.peak_disk_bytes = static_cast<long long>(s.memory.peak_disk_bytes());
  result.disk_fault = s.memory.disk_fault();
  if (result.status == Status::kMemoryLimit) result.disk_fault = s.memory.write_fault();
  result.nodes += resumed.nodes;
  result.checkpoint_fault = std::move(s.checkpoint_fault);
  result.checkpoints = s.checkpoints;
  result.checkpoint_seconds = s.checkpoint_seconds;
  result.threads = s.threads_started.load();
  // The last report, while the open nodes still count in the bound; then
  // the memory they hold is given back, before the cover takes any (memory
  // that ran out in the search has its best chance then).
  ReportWhenDue(&s, true);
  s.memory.Resident();
  result.peak_memory = static_cast<long long>(s.memory.peak_resident());
  ReleaseOpenNodes(&s.queue, s.threads);
  FillCover(s, &result);
  result.seconds = SecondsSince(started);
  return result;
}

}  // namespace covsolve::internal
