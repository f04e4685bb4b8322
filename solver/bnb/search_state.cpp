#include "bnb/search_state.h"

#include <algorithm>
#include <cmath>

namespace covsolve {
namespace {

long long CeilBound(double bound) {
  if (bound >= 9e18) return static_cast<long long>(9e18);
  return static_cast<long long>(std::ceil(bound));
}

// True when the best proven bound, a whole number, has risen since the
// last time it was asked: the progress is then reported at once, so that a
// plot of the bound against time sees each step.
bool BoundRose(Search* s) {
  long long bound = 0;
  if (!GlobalBound(*s, &bound) || bound <= s->bound_reported) return false;
  s->bound_reported = bound;
  return true;
}

}  // namespace

Search::Search(const ReducedInstance& reduced_instance, const SearchSettings& search_settings,
               Clock::time_point started)
    : reduced(reduced_instance),
      core(reduced_instance.core),
      settings(search_settings),
      taken_cost(reduced_instance.taken_cost),
      start(started),
      last_progress(started),
      root_fixing(core.num_cols()),
      node(core, root_fixing.dropped()),
      dual(core.num_rows(), core.num_cols()),
      greedy(core.num_rows(), core.num_cols()) {}

double Search::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<int> InstanceColumns(const ReducedInstance& reduced, const std::vector<int>& cols) {
  std::vector<int> columns;
  columns.reserve(cols.size() + reduced.taken_cols.size());
  for (int c : cols) columns.push_back(reduced.core_col[c]);
  columns.insert(columns.end(), reduced.taken_cols.begin(), reduced.taken_cols.end());
  std::sort(columns.begin(), columns.end());
  return columns;
}

void OfferCover(Search* s, const std::vector<int>& cols, long long cost) {
  if (!s->incumbent.Offer(cols, cost)) return;
  s->root_fixing.Drop(s->core, s->incumbent);
  ReportProgress(s, true);
  if (s->settings.on_cover) {
    s->settings.on_cover(cost + s->taken_cost, InstanceColumns(s->reduced, cols));
  }
}

void OfferSubCover(Search* s, const int* sub_cols, int count) {
  std::vector<int>& cols = s->scratch_cover;
  cols.clear();
  s->node.AddTaken(&cols);
  const Subproblem& sub = s->node.sub();
  for (int t = 0; t < count; t++) cols.push_back(sub.col_id[sub_cols[t]]);
  long long cost = 0;
  for (int c : cols) cost += s->core.costs[c];
  OfferCover(s, cols, cost);
}

bool GlobalBound(const Search& s, long long* bound) {
  *bound = 0;
  if (!s.bounded) return true;
  const double cover =
      s.incumbent.has_cover() ? static_cast<double>(s.incumbent.cost()) : HUGE_VAL;
  const double smallest = std::min({s.queue.SmallestBound(), s.expanding_bound, cover});
  if (smallest == HUGE_VAL) return false;
  *bound = std::max(0LL, CeilBound(smallest));
  return true;
}

void ReportProgress(Search* s, bool force) {
  if (!s->settings.on_progress) return;
  const Clock::time_point now = Clock::now();
  if (!force && std::chrono::duration<double>(now - s->last_progress).count() <
                    s->settings.progress_interval) {
    return;
  }
  s->last_progress = now;
  SearchProgress progress;
  progress.seconds = s->Seconds();
  progress.nodes = s->nodes;
  progress.open_nodes = s->queue.size();
  progress.has_cover = s->incumbent.has_cover();
  progress.cover_cost = s->incumbent.cost() + s->taken_cost;
  // Before the root's run has a bound, none is shown (0 would be one, but
  // says nothing).
  progress.has_bound = s->bounded && GlobalBound(*s, &progress.bound);
  if (progress.has_bound) progress.bound += s->taken_cost;
  s->settings.on_progress(progress);
}

bool ShouldStop(Search* s, bool between_nodes) {
  if (s->stopped) return true;
  const SearchSettings& settings = s->settings;
  // Within a run the node limit holds once the node being bounded lies
  // beyond it: with a limit of 0, the root's run stops at its first look.
  const long long limit = settings.node_limit;
  const bool nodes_spent = limit >= 0 && (between_nodes ? s->nodes >= limit : s->nodes > limit);
  if (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed)) {
    s->stop = SearchStatus::kInterrupted;
  } else if (nodes_spent) {
    s->stop = SearchStatus::kNodeLimit;
  } else if (settings.time_limit >= 0.0 && s->Seconds() >= settings.time_limit) {
    s->stop = SearchStatus::kTimeLimit;
  } else {
    ReportProgress(s, between_nodes && BoundRose(s));
    return false;
  }
  s->stopped = true;
  return true;
}

}  // namespace covsolve
