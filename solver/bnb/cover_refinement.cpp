#include "bnb/cover_refinement.h"

#include <algorithm>
#include <cmath>

#include "bnb/node_bounding.h"
#include "lagrange/cover_local_search.h"

namespace covsolve::internal {
namespace {

// The shares of the rows that the taken columns cover, one per pass.
constexpr double kShares[] = {0.3, 0.45, 0.6, 0.75, 0.9};
// Passes in all, so that the refinement costs a bounded number of runs.
constexpr int kMostPasses = 30;
// On many columns a row (crew scheduling) and at least kDiveLeastRows
// rows, a pass dives: after each run, the first columns that the greedy
// takes from its multipliers are taken too, one for every
// kDiveRowsPerColumn rows left, and the rest is bounded again from the
// run's multipliers, until a run cuts the rest off or no row is left. On
// rail507's rows repeated three and five times (1,521 and 2,535 rows, where
// the search bounds a few nodes a second) this gave covers of 533 and 887
// after 10 s against 544 and 910 (optimum 522 and 870). On rail507 itself
// it found 176 at 1.3 s, but then the search found 175 and 174 only at 12.6
// and 18.7 s, against 4.8 and 7.6 s without it (one thread; with two, 176
// for 10 s against 175 at 5.3 s); on the instances of 50 to 80 % of its
// rows, two covers better and the others the same. On the OR-Library sets,
// NRG and NRH it found no better cover and cost each search a few
// milliseconds. Elsewhere, then, a pass is one run.
constexpr int kDiveLeastRows = 1000;
constexpr int kDiveRowsPerColumn = 200;

// Swaps of the local search (lagrange/cover_local_search.h), per column.
// Where every column costs the same, 100: on the Steiner triple covering
// instance of 243 columns it took the search's cover of 203 to 198 (the
// best known). Elsewhere 10, which took scpnrg1's cover from 182 to 176
// (the optimum) and scpnrh1's from 66 to 64, as 5 and 30 swaps a column
// did (2 took scpnrg1's to 178 only). A swap reads the rows of the
// columns of one row and weighs each column of the cover, so the swaps are
// also held to kSwapEntryReads such reads in all (a few seconds).
constexpr long long kEqualCostSwapsPerColumn = 100;
constexpr long long kSwapsPerColumn = 10;
constexpr double kSwapEntryReads = 4e9;
// Where the refinement dives (large crew-scheduling instances) the local
// search runs first, from the first cover, over the columns that the
// root's multipliers like best: each row's kLikedPerRow columns of
// smallest reduced cost, with the cover's. On rail507's rows repeated four
// and five times (optimum 696 and 870) the covers after 10 s were 701 to
// 703 and 875 to 881 over six seeds, against 706 and 879 to 881 without it;
// three times, 525 to 527 against 524. Over the whole instance its swaps
// found nothing better (the covers there were as cheap or dearer), nor over
// 10 or 20 columns a row; with 100 swaps a column, 880 on five times.
constexpr int kLikedPerRow = 5;
constexpr long long kLikedSwapsPerColumn = 300;
// Elsewhere the local search waits for this many nodes: on the instances
// that the search settles sooner it cost more than it gave (on the B shape,
// 50 rows of 100 columns each, 3 ms of a search of 12 ms). Run at once
// where the costs are equal, it found stn135's optimum 103 at 0.17 s and
// stn243's 198 at 1.0 s; after 1,000 nodes, 104 and 198 at 6.1 s. Each
// later round (from the incumbent of then, with another seed) waits for ten
// times the nodes and makes ten times the swaps, so that it costs the
// search a share of its time: on scpnrh1 the second round, after 10,000
// nodes, found 63 (the best known) at 14.8 s; on scpnre1 the three rounds
// took 0.5 s of 33.5 s, on scpnrf1 the two 0.17 s of 8.4 s.
constexpr long long kLocalSearchNodes = 1000;

bool StopRequested(void* shared) {
  return ShouldStop(static_cast<SearchShared*>(shared), false);
}

bool EqualCosts(const CoverInstance& core) {
  const std::vector<long long>& costs = core.costs;
  return std::all_of(costs.begin(), costs.end(), [&costs](long long c) { return c == costs[0]; });
}

// The swaps that keep a local search over `cols` columns of `nonzeros`
// entries in all, on `rows` rows, from a cover of `cover_size` columns,
// within kSwapEntryReads reads, at most `wanted`: a swap reads the rows of
// one row's columns and the loss of each column of the cover.
long long SwapsWithinReads(int rows, int cols, double nonzeros, std::size_t cover_size,
                           double wanted) {
  const double reads_per_swap = static_cast<double>(cover_size) +
                                nonzeros / std::max(1, rows) * nonzeros / std::max(1, cols);
  return static_cast<long long>(std::min(wanted, kSwapEntryReads / std::max(1.0, reads_per_swap)));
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
  settings.should_stop = StopRequested;
  settings.context = s;
  return settings;
}

// Offers the local search's cover when it is cheaper than the incumbent.
void OfferIfCheaper(Worker* w, const std::vector<int>& cover) {
  long long cost = 0;
  for (int col : cover) cost += w->shared.core.costs[col];
  if (cost < w->shared.incumbent.cost()) OfferCover(w, cover, cost);
}

bool PositiveCosts(const std::vector<long long>& costs) {
  return !costs.empty() && *std::min_element(costs.begin(), costs.end()) > 0;
}

// A cheaper cover from the incumbent by the local search, over every
// column: its round `round` (from 0).
// Not on crew scheduling (many columns a row) with unequal costs: there its
// swaps over every column took a second or more (the reads' cap) and the
// covers after 10 s were as cheap or dearer (rail507's rows repeated three
// and five times, 526 and 884 against 524 and 879). Where the refinement
// dives, the search over the liked columns below runs instead.
void SearchCheaperCovers(Worker* w, int round) {
  SearchShared* s = &w->shared;
  const std::vector<long long>& costs = s->core.costs;
  if (!PositiveCosts(costs)) return;
  const bool equal = EqualCosts(s->core);
  if (!equal && ManyColumnsPerRow(s->core.num_rows(), s->core.num_cols())) return;
  const std::vector<int> start = s->incumbent.columns();
  const SparseMatrix& matrix = s->core.matrix;
  const double per_column =
      static_cast<double>(equal ? kEqualCostSwapsPerColumn : kSwapsPerColumn) *
      std::pow(10.0, round);
  const long long swaps =
      SwapsWithinReads(matrix.num_rows, matrix.num_cols, static_cast<double>(matrix.nonzeros()),
                       start.size(), per_column * matrix.num_cols);
  const unsigned seed = static_cast<unsigned>(round) + 1;
  OfferIfCheaper(w, SearchCheaperCover(matrix, costs, start, LocalSearchSettings(s, swaps, seed)));
}

// A cheaper cover from the incumbent by the local search over the columns
// that the root's multipliers like best (see kLikedPerRow): `root_rc` are
// their reduced costs, +infinity for the columns outside the root's
// subproblem.
void SearchCheaperCoversOverLiked(Worker* w, const std::vector<double>& root_rc) {
  SearchShared* s = &w->shared;
  if (!PositiveCosts(s->core.costs)) return;
  const SparseMatrix& matrix = s->core.matrix;
  const std::vector<int> start = s->incumbent.columns();
  std::vector<unsigned char> liked(static_cast<std::size_t>(matrix.num_cols), 0);
  for (int col : start) liked[col] = 1;
  std::vector<int> row_cols;
  for (int row = 0; row < matrix.num_rows; row++) {
    row_cols.assign(matrix.rows.begin(row), matrix.rows.end(row));
    const auto best = row_cols.begin() + std::min<std::ptrdiff_t>(kLikedPerRow, row_cols.size());
    std::partial_sort(row_cols.begin(), best, row_cols.end(),
                      [&root_rc](int a, int b) { return root_rc[a] < root_rc[b]; });
    for (auto col = row_cols.begin(); col != best; ++col) {
      if (root_rc[*col] < HUGE_VAL) liked[*col] = 1;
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
                                           static_cast<double>(kLikedSwapsPerColumn) * cols);
  OfferIfCheaper(w, SearchCheaperCoverAmong(matrix, s->core.costs, start, among,
                                            LocalSearchSettings(s, swaps, 1)));
}

// The incumbent's columns, best liked first, enough to cover `share` of
// the core's rows: as decisions to take them.
std::vector<Decision> TakenShare(const SearchShared& s, const std::vector<double>& root_rc,
                                 double share) {
  std::vector<int> cols = s.incumbent.columns();
  std::stable_sort(cols.begin(), cols.end(),
                   [&root_rc](int a, int b) { return root_rc[a] < root_rc[b]; });
  std::vector<unsigned char> covered(static_cast<std::size_t>(s.core.num_rows()), 0);
  const double wanted = share * s.core.num_rows();
  int count = 0;
  std::vector<Decision> taken;
  for (int c : cols) {
    if (count >= wanted) break;
    taken.push_back({c, true});
    const LineLists& rows = s.core.matrix.cols;
    for (const int* row = rows.begin(c); row != rows.end(c); ++row) {
      if (!covered[*row]) {
        covered[*row] = 1;
        count++;
      }
    }
  }
  return taken;
}

}  // namespace

bool RefinementDives(const CoverInstance& core) {
  return core.num_rows() >= kDiveLeastRows && ManyColumnsPerRow(core.num_rows(), core.num_cols());
}

void RefineIncumbent(Worker* w, const std::vector<float>& root_u,
                     const std::vector<double>& root_rc) {
  SearchShared* s = &w->shared;
  if (!s->incumbent.has_cover() || s->incumbent.outside()) return;
  // Where every column costs the same (Steiner triple covering) the covers
  // are where the search falls short: the local search runs at once.
  if (EqualCosts(s->core) && s->cover_searches.exchange(1) == 0) SearchCheaperCovers(w, 0);
  const bool dive = RefinementDives(s->core);
  if (dive) SearchCheaperCoversOverLiked(w, root_rc);
  int share = 0;
  for (int pass = 0; pass < kMostPasses && share < static_cast<int>(std::size(kShares)); pass++) {
    if (ShouldStop(s, false)) return;
    const long long before = s->incumbent.cost();
    std::vector<Decision> taken = TakenShare(*s, root_rc, kShares[share]);
    std::vector<float> u = root_u;
    NodeState& node = w->node;
    while (!ShouldStop(s, false) && node.Apply(nullptr, taken)) {
      node.Build();
      if (node.sub().num_rows() == 0) {  // the columns taken cover every row
        OfferSubCover(w, nullptr, 0);
        break;
      }
      LoadMultipliers(w, u);
      const DualOutcome outcome = BoundSubproblem(w, BoundKind::kTrial);
      if (!dive || outcome.cut_off || outcome.exact || outcome.stopped) break;
      const std::vector<int> greedy = GreedyCoverColumns(w);
      if (greedy.empty()) break;
      const int more = std::max(1, node.sub().num_rows() / kDiveRowsPerColumn);
      for (int t = 0; t < more && t < static_cast<int>(greedy.size()); t++) {
        taken.push_back({greedy[t], true});
      }
      u = SaveMultipliers(*w);
      node.Clear();
    }
    node.Clear();
    share = s->incumbent.cost() < before ? 0 : share + 1;
  }
}

void SearchCheaperCoversWhenDue(Worker* w) {
  SearchShared* s = &w->shared;
  int round = s->cover_searches.load(std::memory_order_relaxed);
  if (static_cast<double>(s->nodes.load(std::memory_order_relaxed)) <
          kLocalSearchNodes * std::pow(10.0, round) ||
      !s->cover_searches.compare_exchange_strong(round, round + 1) ||
      !s->incumbent.has_cover() || s->incumbent.outside()) {
    return;
  }
  SearchCheaperCovers(w, round);
}

}  // namespace covsolve::internal
