#include "bnb/search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "bnb/branching.h"
#include "bnb/cover_refinement.h"
#include "bnb/distributed_search.h"
#include "bnb/incumbent.h"
#include "bnb/node_bounding.h"
#include "bnb/node_expansion.h"
#include "bnb/search_state.h"
#include "problem/reduction.h"

// Glossary. The core is what the reduction leaves of the instance; the
// search works on it alone and numbers its rows and columns its own way. A
// node's subproblem is the core less its decisions (bnb/subproblem.h).

namespace covsolve::internal {
namespace {

// The most entries (row-column pairs) of a root subproblem whose
// symmetries are looked for: Steiner triple covering instances of up to
// 243 columns have 30,000; finding the symmetries of instances of 10^5
// entries and more cost more than they gave on the crew-scheduling ones.
constexpr std::size_t kMostSymmetryEntries = 50000;

// On large crew-scheduling instances the cover refinement runs between
// the root's subgradient run and its LP, which may take minutes there (on
// a random instance of rail2586's size, more than 150 s, all of it in
// CLP): the dives then improve the cover from the first seconds. The root
// is built again after it, with the run's multipliers and reduced costs
// from `root` (the multipliers in single precision, as they go to the
// root's sons anyway).
void RefineBeforeRootLp(Worker* w, const CoreMultipliers& root) {
  w->node.Clear();
  RefineIncumbent(w, root.u, root.rc);
  w->node.Apply(nullptr, {});
  w->node.Build();
  LoadMultipliers(w, root.u);
  const Subproblem& sub = w->node.sub();
  for (int j = 0; j < sub.num_cols(); j++) w->rc[j] = root.rc[sub.col_id[j]];
}

// Bounds the whole core at the root, on the calling thread. Returns false
// when the root settles the instance (or a limit stops it) and nothing is
// left to search. The multipliers of the root's subgradient run go to
// *root; the refinement runs here where it dives, else after the root.
bool BoundRoot(Worker* w, CoreMultipliers* root, bool file_root) {
  SearchShared* s = &w->shared;
  s->nodes = 1;
  NodeState& node = w->node;
  node.Apply(nullptr, {});
  node.Build();
  if (node.sub().num_rows() == 0) {
    s->bounded = true;  // by the cover its decisions make, which is optimal
    OfferSubCover(w, nullptr, 0);
    node.Clear();
    return false;
  }
  LoadRootMultipliers(w);
  DualOutcome outcome = BoundSubproblem(w, BoundKind::kRoot, root);
  // Until the root is filed, its bound stands for it (also when memory
  // runs out before it is).
  s->queue.Hold(w->thread, outcome.bound - outcome.margin);
  s->bounded = true;
  if (!outcome.exact && !outcome.cut_off && !outcome.stopped) {
    if (RefinementDives(s->core)) RefineBeforeRootLp(w, *root);
    BoundByLp(w, &outcome);
  }
  const double bound = outcome.bound - outcome.margin;
  s->queue.Hold(w->thread, bound);
  s->root_fixing.Keep(bound, s->core.num_cols(), node.sub(), w->rc);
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
    KeepOpen(w, DecisionPath(), 1, bound, nullptr,
             BranchColumn(node, w->rc, LpBranching{}, node.decided().size()));
  } else if (file_root) {
    // Symmetries are looked for on subproblems of a size where finding
    // them costs less than bounding them.
    FixAndFile(w, DecisionPath(), 1, bound, node.sub().cols.entries.size() <= kMostSymmetryEntries);
  }
  s->queue.Done(w->thread);
  node.Clear();
  return !outcome.stopped && (!file_root || s->queue.size() > 0);
}

// One thread's part of the search: expands open nodes, its dive first,
// until none is left or the search stops.
void ExpandNodes(Worker* w) {
  SearchShared* s = &w->shared;
  const auto stopping = [s] { return LimitReached(s, true); };
  while (!ShouldStop(s, true)) {
    const OpenNode* father = s->queue.TakeNext(w->thread, stopping);
    if (father == nullptr) return;
    RefreshDropped(w);
    ExpandNode(w, *father);
    s->queue.Done(w->thread);
    SearchCheaperCoversWhenDue(w);
    if (!s->settings.checkpoint.empty()) SaveCheckpointWhenDue(s);
  }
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
    StopSearch(s, SearchStatus::kOutOfMemory);
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(s->stop_mutex);
      if (!s->failure) s->failure = std::current_exception();
    }
    StopSearch(s, SearchStatus::kInterrupted);
  }
  s->queue.Wake();
}

// The root on the calling thread, then the tree on `threads` threads (the
// calling one and threads - 1 more, each with its own scratch) and the
// helpers' thread, if the search has helpers.
void RunSearch(SearchShared* s, Worker* first, std::vector<std::unique_ptr<OpenNode>>* resumed) {
  // The nodes of a checkpoint are open from the start, so that their
  // bounds count however soon the search stops.
  const bool resuming = resumed != nullptr;
  if (resuming) {
    for (auto& node : *resumed) s->queue.File(first->thread, std::move(node));
    resumed->clear();
  }
  // The refinement starts from the subgradient's multipliers, not from the
  // LP's duals that the root may have taken for its bound: rail507's rows
  // repeated three and five times ended 10 s at 524 and 880 against 533
  // and 887 (on the instances of fewer rows, where a refinement pass is a
  // single run, the covers were within 1 either way).
  CoreMultipliers root;
  if (!BoundRoot(first, &root, !resuming)) return;
  if (!RefinementDives(s->core)) RefineIncumbent(first, root.u, root.rc);
  // A thread that cannot be started (the system gives the process no
  // more, or no memory for one) leaves the search to those that could be:
  // no more are tried, and the result says how many searched.
  std::vector<std::thread> helpers;
  const auto start = [&helpers](auto work) {
    try {
      helpers.emplace_back(std::move(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  // The helpers are served from a thread of their own.
  if (s->helpers > 0) {
    start([s] { RunGuarded(s, [s] { ServeHelpers(s, s->settings.helpers); }); });
  }
  for (int t = 1; t < s->threads; t++) {
    const bool started = start([s, t] {
      RunGuarded(s, [s, t] {
        Worker worker(s, t);  // memory for its scratch may run out too
        ExpandNodes(&worker);
      });
    });
    if (!started) {
      s->threads_started = t;
      break;
    }
  }
  RunGuarded(s, [first] { ExpandNodes(first); });
  for (std::thread& helper : helpers) helper.join();
}

// The result's status and bound, in the instance's terms: found while the
// open nodes still count in the bound.
void FillStatusAndBound(const SearchShared& s, SearchResult* result) {
  result->nodes = s.nodes.load();
  // A limit seen once the bound had already met the cover (the last open
  // node settled, or a stopped run that proved it) stops nothing.
  long long bound = 0;
  const bool has_bound = GlobalBound(s, &bound);
  const bool settled =
      !s.stopped.load() || (s.incumbent.has_cover() && has_bound && bound >= s.incumbent.cost());
  result->status = settled ? SearchStatus::kOptimal : s.stop;
  result->has_bound = settled || has_bound;
  result->bound = (settled ? s.incumbent.cost() : bound) + s.taken_cost;
}

// The result's cover in the instance's numbering: the core cover and the
// columns the reduction took, or the start cover while nothing beat it.
void FillCover(const SearchShared& s, const SearchSettings& settings, SearchResult* result) {
  result->has_cover = s.incumbent.has_cover();
  if (!result->has_cover) return;
  result->cost = s.incumbent.cost() + s.taken_cost;
  result->columns = s.incumbent.outside() ? settings.start
                                          : InstanceColumns(s.reduced, s.incumbent.columns());
}

// Frees the nodes left in `queue` on up to `threads` threads: a search
// stopped by a limit may leave millions open (NRG on 15 threads after
// 120 s), whose freeing on one thread took seconds past the limit. Each
// thread frees the nodes of some of the search's threads: what a thread
// allocated lies in its own arena of the allocator, whose lock the freeing
// threads would otherwise take in turn (1M nodes took 1.1 s on 15 threads
// by turns, 0.7 s so). With no memory for their lists (the search may have
// run out), the calling thread frees them.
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

// The stop flag and the time limit, for the reduction; *status says which
// held.
bool ShouldStopBeforeSearch(const SearchSettings& settings, Clock::time_point start,
                            SearchStatus* status) {
  if (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed)) {
    *status = SearchStatus::kInterrupted;
    return true;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (settings.time_limit >= 0.0 && seconds >= settings.time_limit) {
    *status = SearchStatus::kTimeLimit;
    return true;
  }
  return false;
}

// The result of a search stopped (with `status`) before it began: the
// better of the start cover and the checkpoint's, if any, and the bound
// that holds for every cover, the sum of the costs below 0.
void StoppedBeforeSearch(const CoverInstance& instance, const SearchSettings& settings,
                         const Checkpoint& resumed, SearchStatus status, SearchResult* result) {
  result->status = status;
  result->has_bound = true;
  for (long long cost : instance.costs) result->bound += std::min(cost, 0LL);
  const bool start_better =
      settings.has_start && (!resumed.has_cover || settings.start_cost < resumed.cost);
  result->has_cover = start_better || resumed.has_cover;
  result->cost = start_better ? settings.start_cost : resumed.cost;
  result->columns = start_better ? settings.start : resumed.cover;
  result->nodes = resumed.nodes;
}

}  // namespace

SearchResult SolveInstance(const CoverInstance& instance, const SearchSettings& settings) {
  const Clock::time_point start = Clock::now();
  SearchResult result;
  // The checkpoint to go on from is read and checked first, so that one
  // that does not fit is refused however soon the search stops, and the
  // cover of one that fits is reported even then.
  Checkpoint resumed;
  if (!settings.resume.empty()) resumed = ReadCheckpoint(settings.resume, instance);
  result.resumed_nodes = resumed.nodes;
  result.resumed_seconds = resumed.seconds;
  SearchStatus stop = SearchStatus::kOptimal;
  const ReducedInstance reduced = Reduce(instance, [&settings, &start, &stop] {
    return ShouldStopBeforeSearch(settings, start, &stop);
  });
  if (reduced.stopped) {
    StoppedBeforeSearch(instance, settings, resumed, stop, &result);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  }
  if (reduced.uncoverable_row >= 0) {
    result.status = SearchStatus::kNoCover;
    result.uncovered_row = reduced.uncoverable_row;
    result.nodes = resumed.nodes;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  }
  result.core_rows = reduced.core.num_rows();
  result.core_cols = reduced.core.num_cols();
  // A resumed search starts from its checkpoint's incumbent, kept as a
  // cover from outside the core (in the instance's columns), when it is
  // better than the caller's start.
  SearchSettings local = settings;
  if (!settings.resume.empty()) {
    DecodeOpenNodes(settings.resume, reduced, &resumed);
    if (resumed.has_cover && (!local.has_start || resumed.cost < local.start_cost)) {
      local.has_start = true;
      local.start = resumed.cover;
      local.start_cost = resumed.cost;
    }
  }
  SearchShared s(reduced, local, start, std::max(1, local.threads));
  s.resumed_nodes = resumed.nodes;
  s.resumed_seconds = resumed.seconds;
  if (!local.checkpoint.empty() || !local.resume.empty() || s.helpers > 0) {
    s.identity = IdentityOf(instance, reduced);
  }
  if (!local.checkpoint.empty()) s.next_checkpoint = local.checkpoint_every;
  if (local.has_start) s.incumbent.OfferOutside(local.start_cost - reduced.taken_cost);
  {
    Worker first(&s, 0);
    try {
      RunSearch(&s, &first, local.resume.empty() ? nullptr : &resumed.open);
    } catch (const std::bad_alloc&) {
      // On the calling thread, before the tree's threads: the root's
      // bounding or filing. What the queue holds still bounds every cover
      // not yet seen.
      StopSearch(&s, SearchStatus::kOutOfMemory);
    }
  }
  if (s.failure) std::rethrow_exception(s.failure);
  // The last checkpoint: where the search ended (nothing open when it is
  // over), so that a run stopped by a limit or a signal can go on.
  if (!local.checkpoint.empty()) SaveCheckpoint(&s);
  FillStatusAndBound(s, &result);
  result.nodes += resumed.nodes;
  result.checkpoint_fault = std::move(s.checkpoint_fault);
  result.threads = s.threads_started.load();
  // The last report, while the open nodes still count in the bound; then
  // the memory they hold is given back, before the cover takes any (memory
  // that ran out in the search has its best chance then).
  ReportProgress(&s, true);
  ReleaseOpenNodes(&s.queue, s.threads);
  FillCover(s, local, &result);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

}  // namespace covsolve::internal
