#include "bnb/cover_refinement.h"

#include <algorithm>

#include "bnb/node_bounding.h"

namespace covsolve {
namespace {

// The shares of the rows that the taken columns cover, one per pass.
constexpr double kShares[] = {0.3, 0.45, 0.6, 0.75, 0.9};
// Passes in all, so that the refinement costs a bounded number of runs.
constexpr int kMostPasses = 30;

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

void RefineIncumbent(Worker* w, const std::vector<float>& root_u,
                     const std::vector<double>& root_rc) {
  SearchShared* s = &w->shared;
  if (!s->incumbent.has_cover() || s->incumbent.outside()) return;
  int share = 0;
  for (int pass = 0; pass < kMostPasses && share < static_cast<int>(std::size(kShares)); pass++) {
    if (ShouldStop(s, false)) return;
    const long long before = s->incumbent.cost();
    NodeState& node = w->node;
    if (node.Apply(nullptr, TakenShare(*s, root_rc, kShares[share]))) {
      node.Build();
      if (node.sub().num_rows() > 0) {
        LoadMultipliers(w, root_u);
        BoundSubproblem(w, BoundKind::kTrial);
      }
    }
    node.Clear();
    share = s->incumbent.cost() < before ? 0 : share + 1;
  }
}

}  // namespace covsolve
