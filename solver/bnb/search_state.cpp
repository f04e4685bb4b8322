#include "bnb/search_state.h"

#include <algorithm>
#include <cmath>

namespace covsolve::internal {
namespace {

// How often the progress is reported, at least, in seconds.
constexpr double kProgressInterval = 1.0;

// Costs are whole, so a bound of 41.2 proves 42. Huge and infinite bounds are cut to 9e18 first,
// because converting a double beyond the range of long long is undefined.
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
void ReportProgress(SearchShared* s, double now) {
  s->next_progress.store(now + kProgressInterval, std::memory_order_relaxed);
  Progress progress{};
  progress.seconds = now;
  progress.nodes = s->stop.nodes().load();
  progress.open_nodes = s->queue.size();
  progress.has_cover = s->incumbent.has_cover();
  progress.cover_cost = s->reduced.InstanceCost(s->incumbent.cost());
  // Before the root's run has a bound, none is shown (0 would be one, but
  // says nothing).
  progress.has_bound = s->bounded.load() && GlobalBound(*s, &progress.bound);
  if (progress.has_bound) progress.bound = s->reduced.InstanceCost(progress.bound);
  progress.memory = static_cast<long long>(s->memory.Resident());
  progress.disk_nodes = s->queue.disk_nodes();
  s->options.on_progress(progress);
}

}  // namespace

SearchShared::SearchShared(const ReducedInstance& reduced_instance, const Options& search_options,
                           const StartCover& start_cover, Clock::time_point started,
                           int thread_count, int helper_count)
    : reduced(reduced_instance),
      core(reduced_instance.core),
      options(search_options),
      advanced(search_options.advanced),
      start(start_cover),
      threads(thread_count),
      helpers(helper_count),
      threads_started(thread_count),
      stop(search_options.stop, started, search_options.time_limit, search_options.node_limit),
      queue(thread_count + helper_count),
      memory(search_options, reduced_instance.core, &queue),
      next_progress(kProgressInterval) {}

Worker::Worker(SearchShared* shared_search, int thread_index)
    : shared(*shared_search),
      thread(thread_index),
      dropped(static_cast<std::size_t>(shared_search->core.num_cols()), 0),
      node(shared_search->core, dropped),
      bounder(shared_search->core, shared_search->advanced),
      brancher(shared_search->core, shared_search->advanced),
      greedy(shared_search->core.num_rows(), shared_search->core.num_cols()) {}

void RefreshDropped(Worker* w) {
  // The version is read before the incumbent is used: if a better cover arrives in between, the
  // stored version is already old and the next call drops again.
  const int version = w->shared.incumbent.version();
  if (version == w->dropped_version) return;
  w->dropped_version = version;
  w->shared.root_fixing.Drop(w->shared.core, w->shared.incumbent, &w->dropped);
}

bool GlobalBound(const SearchShared& s, long long* bound) {
  *bound = 0;
  if (!s.bounded.load()) return true;
  const double cover =
      s.incumbent.has_cover() ? static_cast<double>(s.incumbent.cost()) : HUGE_VAL;
  // With a smallest open bound of 37 and a cover of cost 40 the result is 37; once the open bounds
  // exceed 40, the cover's own cost is the bound.
  const double smallest = std::min(s.queue.SmallestWholeBound(), cover);
  if (smallest == HUGE_VAL) return false;
  *bound = std::max(0LL, CeilBound(smallest));
  return true;
}

void ReportWhenDue(SearchShared* s, bool force) {
  const Options& options = s->options;
  if (!options.on_progress && !options.on_cover) return;
  // Most calls find nothing due, and take no lock.
  const bool cover_due =
      s->incumbent.version() != s->cover_reported.load(std::memory_order_relaxed);
  if (!force && !cover_due && s->Seconds() < s->next_progress.load(std::memory_order_relaxed) &&
      !BoundRose(s, false)) {
    return;
  }
  std::lock_guard<std::mutex> lock(s->report_mutex);
  const double now = s->Seconds();
  const int version = s->incumbent.version();
  const bool better = version != s->cover_reported.load(std::memory_order_relaxed);
  s->cover_reported.store(version, std::memory_order_relaxed);
  const bool rose = BoundRose(s, true);
  if (options.on_progress &&
      (force || better || rose || now >= s->next_progress.load(std::memory_order_relaxed))) {
    ReportProgress(s, now);
  }
  if (!options.on_cover || !better) return;
  // The cover given to on_cover is the incumbent of this moment, when it
  // is the search's own (not the start). Memory that cannot be had for its
  // columns costs this report alone.
  Incumbent::Held held;
  std::vector<int> columns;
  try {
    held = s->incumbent.Snapshot();
    if (!held.has_cover || held.outside) return;
    columns = s->reduced.InstanceColumns(held.columns);
  } catch (const std::bad_alloc&) {
    return;
  }
  options.on_cover(s->reduced.InstanceCost(held.cost), columns);
}

void SaveCheckpoint(SearchShared* s, bool last) {
  std::lock_guard<std::mutex> lock(s->checkpoint_mutex);
  // No node moves to or from disk while the checkpoint lists them.
  std::lock_guard<std::mutex> moving(s->memory.moving());
  // A checkpoint that cannot be written costs the search nothing but
  // itself: not even memory that runs out for its bytes.
  try {
    Checkpoint checkpoint;
    checkpoint.identity = s->identity;
    checkpoint.seconds = s->resumed_seconds + s->Seconds();
    checkpoint.nodes = s->resumed_nodes + s->stop.nodes().load();
    const Incumbent::Held held = s->incumbent.Snapshot();
    checkpoint.has_cover = held.has_cover;
    if (held.has_cover) {
      checkpoint.cost = s->reduced.InstanceCost(held.cost);
      checkpoint.cover =
          held.outside ? s->start.columns : s->reduced.InstanceColumns(held.columns);
    }
    const double began = s->Seconds();
    if (WriteCheckpoint(s->options.checkpoint, checkpoint, &s->queue, last ? nullptr : &s->stop)) {
      ++s->checkpoints;
      s->checkpoint_seconds = std::max(s->checkpoint_seconds, s->Seconds() - began);
    }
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
  if (!s->next_checkpoint.compare_exchange_strong(due, now + s->options.checkpoint_every)) return;
  SaveCheckpoint(s, false);
}

}  // namespace covsolve::internal
