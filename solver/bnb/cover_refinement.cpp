#include "bnb/primal_heuristics.h"

#include <algorithm>
#include <cmath>

#include "lagrange/cover_local_search.h"

namespace covsolve::internal {
namespace {

// The shares of the rows that the taken columns cover, one per pass.
constexpr double kShares[] = {0.3, 0.45, 0.6, 0.75, 0.9};

bool EqualCosts(const CoverInstance& core) {
  const std::vector<long long>& costs = core.costs;
  return std::all_of(costs.begin(), costs.end(), [&costs](long long c) { return c == costs[0]; });
}

// The swaps that keep a local search over `cols` columns of `nonzeros`
// entries in all, on `rows` rows, from a cover of `cover_size` columns,
// within `reads` reads, at most `wanted`: a swap reads the rows of
// one row's columns and the loss of each column of the cover.
long long SwapsWithinReads(int rows, int cols, double nonzeros, std::size_t cover_size,
                           double wanted, double reads) {
  const double reads_per_swap = static_cast<double>(cover_size) +
                                nonzeros / std::max(1, rows) * nonzeros / std::max(1, cols);
  return static_cast<long long>(std::min(wanted, reads / std::max(1.0, reads_per_swap)));
}

// The local search's settings (lagrange/cover_local_search.h) for `swaps`
// swaps with `seed`: it stops at the cost the bound allows, or when the
// search is to stop.
CoverLocalSearch LocalSearchSettings(SearchShared* s, long long swaps, unsigned seed) {
  CoverLocalSearch settings;
  settings.swaps = swaps;
  settings.seed = seed;
  long long bound = 0;
  // With equal costs a cover costs a multiple of them.
  if (GlobalBound(*s, &bound)) {
    const long long unit = s->core.costs[0];
    settings.target = EqualCosts(s->core) ? (bound + unit - 1) / unit * unit : bound;
  }
  settings.stop = &s->stop;
  return settings;
}

// Offers the local search's cover (core columns, as the local search
// numbers them) when it is cheaper than the incumbent.
void OfferIfCheaper(Worker* w, const std::vector<int>& cover) {
  long long cost = 0;
  for (int col : cover) cost += w->shared.core.costs[col];
  if (cost < w->shared.incumbent.cost()) SubmitCover(w, TypedIndices<CoreCol>(cover), cost);
}

bool PositiveCosts(const std::vector<long long>& costs) {
  return !costs.empty() && *std::min_element(costs.begin(), costs.end()) > 0;
}

// A cheaper cover from the incumbent by the local search, over every
// column: its round `round` (from 0).
// Not on crew scheduling (many columns a row) with unequal costs, where
// its swaps over every column cost more than they found; where the
// refinement dives, the search over the liked columns below runs instead.
void SearchCheaperCovers(Worker* w, int round) {
  SearchShared* s = &w->shared;
  const std::vector<long long>& costs = s->core.costs;
  if (!PositiveCosts(costs)) return;
  const bool equal = EqualCosts(s->core);
  if (!equal && ManyColumnsPerRow(s->core.num_rows(), s->core.num_cols(), s->advanced)) return;
  const std::vector<int> start = PlainIndices(s->incumbent.columns());
  const SparseMatrix& matrix = s->core.matrix;
  const double per_column =
      static_cast<double>(equal ? s->advanced.equal_cost_swaps_per_column
                                : s->advanced.swaps_per_column) *
      std::pow(10.0, round);
  const long long swaps =
      SwapsWithinReads(matrix.num_rows, matrix.num_cols, static_cast<double>(matrix.nonzeros()),
                       start.size(), per_column * matrix.num_cols, s->advanced.swap_entry_reads);
  const unsigned seed = static_cast<unsigned>(round) + 1;
  OfferIfCheaper(w, SearchCheaperCover(matrix, costs, start, LocalSearchSettings(s, swaps, seed)));
}

// A cheaper cover from the incumbent by the local search over the columns
// that the root's multipliers like best (each row's liked_per_row of
// smallest reduced cost, with the cover's): `root_rc` are
// their reduced costs, +infinity for the columns outside the root's
// subproblem.
void SearchCheaperCoversOverLiked(Worker* w, const IndexedVector<CoreCol, double>& root_rc) {
  SearchShared* s = &w->shared;
  if (!PositiveCosts(s->core.costs)) return;
  const SparseMatrix& matrix = s->core.matrix;
  const std::vector<int> start = PlainIndices(s->incumbent.columns());
  std::vector<unsigned char> liked(static_cast<std::size_t>(matrix.num_cols), 0);
  for (int col : start) liked[col] = 1;
  std::vector<int> row_cols;
  for (int row = 0; row < matrix.num_rows; row++) {
    row_cols.assign(matrix.rows.begin(row), matrix.rows.end(row));
    const auto best =
        row_cols.begin() + std::min<std::ptrdiff_t>(s->advanced.liked_per_row, row_cols.size());
    std::partial_sort(row_cols.begin(), best, row_cols.end(),
                      [&root_rc](int a, int b) { return root_rc[CoreCol(a)] < root_rc[CoreCol(b)]; });
    for (auto col = row_cols.begin(); col != best; ++col) {
      if (root_rc[CoreCol(*col)] < HUGE_VAL) liked[*col] = 1;
    }
  }
  std::vector<int> among;
  double nonzeros = 0.0;
  for (int col = 0; col < matrix.num_cols; col++) {
    if (!liked[col]) continue;
    among.push_back(col);
    nonzeros += static_cast<double>(matrix.cols.size(col));
  }
  const int cols = static_cast<int>(among.size());
  const long long swaps = SwapsWithinReads(matrix.num_rows, cols, nonzeros, start.size(),
                                           static_cast<double>(s->advanced.liked_swaps_per_column) *
                                               cols,
                                           s->advanced.swap_entry_reads);
  OfferIfCheaper(w, SearchCheaperCoverAmong(matrix, s->core.costs, start, among,
                                            LocalSearchSettings(s, swaps, 1)));
}

// The incumbent's columns, best liked first, enough to cover `share` of
// the core's rows: as decisions to take them.
std::vector<Decision> TakenShare(const SearchShared& s,
                                 const IndexedVector<CoreCol, double>& root_rc, double share) {
  std::vector<CoreCol> cols = s.incumbent.columns();
  std::stable_sort(cols.begin(), cols.end(),
                   [&root_rc](CoreCol a, CoreCol b) { return root_rc[a] < root_rc[b]; });
  std::vector<unsigned char> covered(static_cast<std::size_t>(s.core.num_rows()), 0);
  const double wanted = share * s.core.num_rows();
  int count = 0;
  std::vector<Decision> taken;
  for (CoreCol c : cols) {
    if (count >= wanted) break;
    taken.push_back({c, true});
    const LineLists& rows = s.core.matrix.cols;
    for (const int* row = rows.begin(c.value()); row != rows.end(c.value()); ++row) {
      if (!covered[*row]) {
        covered[*row] = 1;
        count++;
      }
    }
  }
  return taken;
}

}  // namespace

bool RefinementDives(const CoverInstance& core, const Advanced& advanced) {
  return core.num_rows() >= advanced.dive_least_rows &&
         ManyColumnsPerRow(core.num_rows(), core.num_cols(), advanced);
}

void RefineIncumbent(Worker* w, const IndexedVector<CoreRow, float>& root_u,
                     const IndexedVector<CoreCol, double>& root_rc) {
  SearchShared* s = &w->shared;
  if (!s->incumbent.has_cover() || s->incumbent.outside()) return;
  // Where every column costs the same (Steiner triple covering) the covers
  // are where the search falls short: the local search runs at once.
  if (EqualCosts(s->core) && s->cover_searches.exchange(1) == 0) SearchCheaperCovers(w, 0);
  const bool dive = RefinementDives(s->core, s->advanced);
  if (dive) SearchCheaperCoversOverLiked(w, root_rc);
  int share = 0;
  for (int pass = 0;
       pass < s->advanced.most_refinement_passes && share < static_cast<int>(std::size(kShares));
       pass++) {
    if (s->stop.Stopped()) return;
    const long long before = s->incumbent.cost();
    std::vector<Decision> taken = TakenShare(*s, root_rc, kShares[share]);
    IndexedVector<CoreRow, float> u = root_u;
    NodeState& node = w->node;
    while (!s->stop.Stopped() && node.Apply(nullptr, taken)) {
      node.Build();
      if (node.sub().num_rows() == 0) {  // the columns taken cover every row
        SubmitSubCover(w, nullptr, 0);
        break;
      }
      w->bounder.LoadMultipliers(node.sub(), u);
      const DualOutcome outcome = BoundWithCovers(w, BoundKind::kTrial);
      if (!dive || outcome.cut_off || outcome.exact || outcome.stopped) break;
      const std::vector<CoreCol> greedy = GreedyCoverColumns(w);
      if (greedy.empty()) break;
      const int more = std::max(1, node.sub().num_rows() / s->advanced.dive_rows_per_column);
      for (int t = 0; t < more && t < static_cast<int>(greedy.size()); t++) {
        taken.push_back({greedy[t], true});
      }
      u = w->bounder.SavedMultipliers(node.sub());
      node.Clear();
    }
    node.Clear();
    share = s->incumbent.cost() < before ? 0 : share + 1;
  }
}

void SearchCheaperCoversWhenDue(Worker* w) {
  SearchShared* s = &w->shared;
  int round = s->cover_searches.load(std::memory_order_relaxed);
  if (static_cast<double>(s->stop.nodes().load(std::memory_order_relaxed)) <
          static_cast<double>(s->advanced.local_search_nodes) * std::pow(10.0, round) ||
      !s->cover_searches.compare_exchange_strong(round, round + 1) ||
      !s->incumbent.has_cover() || s->incumbent.outside()) {
    return;
  }
  SearchCheaperCovers(w, round);
}

}  // namespace covsolve::internal
