#include "bnb/cover_refinement.h"

#include <algorithm>

#include "bnb/node_bounding.h"
#include "lagrange/unit_cost_search.h"

namespace covsolve {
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

// Swaps of the local search on an instance whose columns all cost the
// same, per column: on the Steiner triple covering instance of 243
// columns it took the search's cover of 203 to 198 (the best known). A
// swap reads the rows of every column of the cover, so the swaps are also
// held to kUnitCostEntryReads such reads in all (a few seconds): on the
// instance of 729 columns (88,452 rows) 100 swaps a column took 13 s.
constexpr long long kUnitCostSwapsPerColumn = 100;
constexpr double kUnitCostEntryReads = 4e9;

bool StopRequested(void* shared) {
  return ShouldStop(static_cast<SearchShared*>(shared), false);
}

// On an instance whose columns all cost the same, a smaller cover from
// the incumbent by the local search of lagrange/unit_cost_search.h, which
// stops at the size the bound allows.
void SearchUnitCostCovers(Worker* w) {
  SearchShared* s = &w->shared;
  const std::vector<long long>& costs = s->core.costs;
  if (costs.empty() || costs[0] <= 0 ||
      std::any_of(costs.begin(), costs.end(), [&costs](long long c) { return c != costs[0]; })) {
    return;
  }
  const std::vector<int> start = s->incumbent.columns();
  const double reads_per_swap = static_cast<double>(start.size()) *
                                static_cast<double>(s->core.matrix.nonzeros()) /
                                std::max(1, s->core.num_cols());
  UnitCostSearch settings;
  settings.swaps = std::min(kUnitCostSwapsPerColumn * s->core.num_cols(),
                            static_cast<long long>(kUnitCostEntryReads / std::max(1.0, reads_per_swap)));
  long long bound = 0;
  if (GlobalBound(*s, &bound)) settings.target = (bound + costs[0] - 1) / costs[0];
  settings.should_stop = StopRequested;
  settings.context = s;
  const std::vector<int> cover =
      SearchUnitCostCover(s->core.matrix, start, settings);
  const long long cost = costs[0] * static_cast<long long>(cover.size());
  if (cost < s->incumbent.cost()) OfferCover(w, cover, cost);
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
  SearchUnitCostCovers(w);
  const bool dive = RefinementDives(s->core);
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

}  // namespace covsolve
