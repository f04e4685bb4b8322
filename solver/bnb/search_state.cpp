#include "bnb/search_state.h"

#include "bnb/distributed_search.h"

#include <algorithm>
#include <cmath>

namespace covsolve::internal {
namespace {

long long CeilBound(double bound) {
  if (bound >= 9e18) return static_cast<long long>(9e18);
  return static_cast<long long>(std::ceil(bound));
}

// True when the best proven bound, a whole number, has risen above the
// last one reported: the progress is then reported at once, so that a plot
// of the bound against time sees each step. With `take`, under
// report_mutex, that bound becomes the one reported.
bool BoundRose(SearchShared* s, bool take) {
  long long bound = 0;
  if (!GlobalBound(*s, &bound) || bound <= s->bound_reported.load(std::memory_order_relaxed)) {
    return false;
  }
  if (take) s->bound_reported.store(bound, std::memory_order_relaxed);
  return true;
}

// Under report_mutex.
void Report(SearchShared* s, double now) {
  s->next_progress.store(now + s->settings.progress_interval, std::memory_order_relaxed);
  SearchProgress progress;
  progress.seconds = now;
  progress.nodes = s->nodes.load();
  progress.open_nodes = s->queue.size();
  progress.has_cover = s->incumbent.has_cover();
  progress.cover_cost = s->incumbent.cost() + s->taken_cost;
  // Before the root's run has a bound, none is shown (0 would be one, but
  // says nothing).
  progress.has_bound = s->bounded.load() && GlobalBound(*s, &progress.bound);
  if (progress.has_bound) progress.bound += s->taken_cost;
  s->settings.on_progress(progress);
}

}  // namespace

SearchShared::SearchShared(const ReducedInstance& reduced_instance,
                           const SearchSettings& search_settings, Clock::time_point started,
                           int thread_count)
    : reduced(reduced_instance),
      core(reduced_instance.core),
      settings(search_settings),
      taken_cost(reduced_instance.taken_cost),
      start(started),
      threads(thread_count),
      threads_started(thread_count),
      helpers(search_settings.helpers != nullptr ? search_settings.helpers->count() : 0),
      queue(thread_count + helpers),
      next_progress(search_settings.progress_interval) {}

double SearchShared::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Worker::Worker(SearchShared* shared_search, int thread_index)
    : shared(*shared_search),
      thread(thread_index),
      dropped(static_cast<std::size_t>(shared_search->core.num_cols()), 0),
      node(shared_search->core, dropped),
      dual(shared_search->core.num_rows(), shared_search->core.num_cols()),
      greedy(shared_search->core.num_rows(), shared_search->core.num_cols()) {}

std::vector<int> InstanceColumns(const ReducedInstance& reduced, const std::vector<int>& cols) {
  std::vector<int> columns;
  columns.reserve(cols.size() + reduced.taken_cols.size());
  for (int c : cols) columns.push_back(reduced.core_col[c]);
  columns.insert(columns.end(), reduced.taken_cols.begin(), reduced.taken_cols.end());
  std::sort(columns.begin(), columns.end());
  return columns;
}

void RefreshDropped(Worker* w) {
  const int version = w->shared.incumbent.version();
  if (version == w->dropped_version) return;
  w->dropped_version = version;
  w->shared.root_fixing.Drop(w->shared.core, w->shared.incumbent, &w->dropped);
}

void OfferCover(Worker* w, const std::vector<int>& cols, long long cost) {
  SearchShared* s = &w->shared;
  if (!s->incumbent.Offer(cols, cost)) return;
  RefreshDropped(w);
  ReportProgress(s, true);
  if (s->settings.on_cover) {
    std::lock_guard<std::mutex> lock(s->report_mutex);
    s->settings.on_cover(cost + s->taken_cost, InstanceColumns(s->reduced, cols));
  }
}

void OfferSubCover(Worker* w, const int* sub_cols, int count) {
  std::vector<int>& cols = w->scratch_cover;
  cols.clear();
  w->node.AddTaken(&cols);
  const Subproblem& sub = w->node.sub();
  for (int t = 0; t < count; t++) cols.push_back(sub.col_id[sub_cols[t]]);
  long long cost = 0;
  for (int c : cols) cost += w->shared.core.costs[c];
  OfferCover(w, cols, cost);
}

bool GlobalBound(const SearchShared& s, long long* bound) {
  *bound = 0;
  if (!s.bounded.load()) return true;
  const double cover =
      s.incumbent.has_cover() ? static_cast<double>(s.incumbent.cost()) : HUGE_VAL;
  const double smallest = std::min(s.queue.SmallestWholeBound(), cover);
  if (smallest == HUGE_VAL) return false;
  *bound = std::max(0LL, CeilBound(smallest));
  return true;
}

void ReportProgress(SearchShared* s, bool force) {
  if (!s->settings.on_progress) return;
  std::lock_guard<std::mutex> lock(s->report_mutex);
  const double now = s->Seconds();
  if (force || now >= s->next_progress.load(std::memory_order_relaxed)) Report(s, now);
}

void SaveCheckpoint(SearchShared* s) {
  std::lock_guard<std::mutex> lock(s->checkpoint_mutex);
  // A checkpoint that cannot be written costs the search nothing but
  // itself: not even memory that runs out for its bytes.
  try {
    Checkpoint checkpoint;
    checkpoint.identity = s->identity;
    checkpoint.seconds = s->resumed_seconds + s->Seconds();
    checkpoint.nodes = s->resumed_nodes + s->nodes.load();
    const Incumbent::Held held = s->incumbent.Snapshot();
    checkpoint.has_cover = held.has_cover;
    if (held.has_cover) {
      checkpoint.cost = held.cost + s->taken_cost;
      checkpoint.cover =
          held.outside ? s->settings.start : InstanceColumns(s->reduced, held.columns);
    }
    WriteCheckpoint(s->settings.checkpoint, checkpoint, s->queue);
  } catch (const CheckpointFault& fault) {
    if (s->checkpoint_fault.empty()) s->checkpoint_fault = fault.why();
  } catch (const std::bad_alloc&) {
    if (s->checkpoint_fault.empty()) {
      s->checkpoint_fault = "the checkpoint cannot be written: out of memory for its bytes";
    }
  }
}

void SaveCheckpointWhenDue(SearchShared* s) {
  double due = s->next_checkpoint.load();
  const double now = s->Seconds();
  if (now < due) return;
  // One thread writes it; the others see the next time at once.
  if (!s->next_checkpoint.compare_exchange_strong(due, now + s->settings.checkpoint_every)) return;
  SaveCheckpoint(s);
}

void StopSearch(SearchShared* s, SearchStatus status) {
  std::lock_guard<std::mutex> lock(s->stop_mutex);
  if (s->stopped.load()) return;
  s->stop = status;
  s->stopped.store(true);
}

bool LimitReached(SearchShared* s, bool between_nodes) {
  if (s->stopped.load(std::memory_order_relaxed)) return true;
  const SearchSettings& settings = s->settings;
  const long long limit = settings.node_limit;
  const long long nodes = s->nodes.load(std::memory_order_relaxed);
  const bool nodes_spent = limit >= 0 && (between_nodes ? nodes >= limit : nodes > limit);
  if (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed)) {
    StopSearch(s, SearchStatus::kInterrupted);
  } else if (nodes_spent) {
    StopSearch(s, SearchStatus::kNodeLimit);
  } else if (settings.time_limit >= 0.0 && s->Seconds() >= settings.time_limit) {
    StopSearch(s, SearchStatus::kTimeLimit);
  } else {
    return false;
  }
  return true;
}

bool ClaimNode(SearchShared* s) {
  const long long limit = s->settings.node_limit;
  long long nodes = s->nodes.load(std::memory_order_relaxed);
  do {
    if (limit >= 0 && nodes >= limit) {
      StopSearch(s, SearchStatus::kNodeLimit);
      return false;
    }
  } while (!s->nodes.compare_exchange_weak(nodes, nodes + 1, std::memory_order_relaxed));
  return true;
}

bool ShouldStop(SearchShared* s, bool between_nodes) {
  if (LimitReached(s, between_nodes)) return true;
  if (!s->settings.on_progress) return false;
  // Most calls find no report due, and take no lock.
  if (s->Seconds() < s->next_progress.load(std::memory_order_relaxed) &&
      !(between_nodes && BoundRose(s, false))) {
    return false;
  }
  std::lock_guard<std::mutex> lock(s->report_mutex);
  const double now = s->Seconds();
  const bool rose = between_nodes && BoundRose(s, true);
  if (rose || now >= s->next_progress.load(std::memory_order_relaxed)) Report(s, now);
  return false;
}

}  // namespace covsolve::internal
