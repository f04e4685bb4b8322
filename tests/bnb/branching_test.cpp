// The column a node's sons decide (bnb/brancher.h): without an LP
// solution, of the row with the fewest free columns, its free column of
// least reduced cost; with one, the free fractional column nearest one
// half. Free: neither fixed at the node after its subproblem was built
// nor dropped.
#include "bnb/brancher.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/small_cores.h"

namespace covsolve::internal {
namespace {

// Row 0 is covered by column 0, which the node takes, so the subproblem
// has rows 1 to 4 and columns 1 to 7, numbered afresh (sub column j is
// core column j + 1). Free columns per row: 4, 3, 3, 4; rows 2 and 3 tie
// for the fewest.
const CoverInstance kCore = SmallCore({1, 1, 1, 1, 1, 1, 1, 1},
                                      {{0, 2}, {1, 2, 3, 4}, {2, 5, 6}, {3, 6, 7}, {1, 4, 5, 7}});
// Core column 1, the least of all, is in no row of three; row 3's least is
// column 7.
const std::vector<double> kReducedCosts = {0.0, -5.0, 2.0, 0.0, 0.0, 1.0, 3.0, -1.0};

// A node in the making, as the search holds it when it branches: the
// subproblem built, then the columns that its fixing decided and those
// that a cover found during the node dropped for the whole search.
struct Node {
  DroppedColumns dropped = DroppedColumns(8, 0);
  NodeState state{kCore, dropped};
  std::size_t fixed_from = 0;

  Node(const std::vector<Decision>& fixed, const std::vector<int>& dropped_during) {
    EXPECT_TRUE(state.Apply(nullptr, {Decided(0, true)}));
    state.Build();
    EXPECT_EQ(state.sub().num_rows(), 4);
    EXPECT_EQ(state.sub().num_cols(), 7);
    fixed_from = state.decided().size();
    for (const Decision& decision : fixed) state.AddDecision(decision);
    for (int col : dropped_during) dropped[CoreCol(col)] = 1;
  }
  // Values per core column, per sub column.
  IndexedVector<SubCol, double> PerSubColumn(const std::vector<double>& per_core) const {
    IndexedVector<SubCol, double> values(static_cast<std::size_t>(state.sub().num_cols()), 0.0);
    for (int c = 0; c < kCore.num_cols(); c++) {
      const SubCol j = state.SubColumn(CoreCol(c));
      if (j.valid()) values[j] = per_core[c];
    }
    return values;
  }
  int Branch(const std::vector<double>& rc_per_core, const std::vector<double>* x_per_core) const {
    const IndexedVector<SubCol, double> rc = PerSubColumn(rc_per_core);
    IndexedVector<SubCol, double> x;
    LpBranching lp;
    if (x_per_core != nullptr) {
      x = PerSubColumn(*x_per_core);
      lp.x = x.data();
    }
    return BranchColumn(state, rc, lp, fixed_from, Advanced{}).value();
  }
};

TEST(BranchColumn, TakesTheRowOfFewestFreeColumnsAndItsColumnOfLeastReducedCost) {
  std::vector<double> tied = kReducedCosts;
  tied[2] = 1.0;  // row 2's columns 2 and 5 both at 1
  const struct {
    const char* name;
    std::vector<double> rc;
    std::vector<Decision> fixed;
    std::vector<int> dropped;
    int branch;
  } cases[] = {
      {"rows 2 and 3 tie: the first, and of its columns 2, 5, 6 the least", kReducedCosts,
       {}, {}, 5},
      {"columns of equal reduced cost: the first", tied, {}, {}, 2},
      {"column 7 fixed to 0 leaves row 3 two", kReducedCosts, {Decided(7, false)}, {}, 3},
      {"a column fixed to 1 is no more free", kReducedCosts, {Decided(7, true)}, {}, 3},
      {"column 5 dropped during the node leaves row 2 two", kReducedCosts, {}, {5}, 2},
      {"a row with no free column left is passed over", kReducedCosts,
       {Decided(2, false), Decided(5, false)}, {6}, 7},
      {"no free column left", kReducedCosts,
       {Decided(1, false), Decided(2, true), Decided(3, false), Decided(4, false), Decided(5, false)}, {6, 7}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node(c.fixed, c.dropped);
    EXPECT_EQ(node.Branch(c.rc, nullptr), c.branch);
  }
}

// With the node's LP solution: the free column whose value is nearest one
// half, the smaller reduced cost first and then the first column among
// equals; values within 1e-6 of 0 or 1 count as whole, and when every free
// column's value is whole, the row rule decides (column 5, as above).
TEST(BranchColumn, WithAnLpSolutionTakesTheFreeColumnNearestOneHalf) {
  std::vector<double> column_6_least = kReducedCosts;
  column_6_least[6] = -1.0;
  const struct {
    const char* name;
    std::vector<double> x;
    std::vector<double> rc;
    std::vector<Decision> fixed;
    std::vector<int> dropped;
    int branch;
  } cases[] = {
      {"the nearest one half", {1, 0.9, 0.3, 0.55, 0, 1, 0.2, 0.7}, kReducedCosts, {}, {}, 3},
      {"0.25 and 0.75: the smaller reduced cost", {1, 0, 0, 0.25, 1, 0, 0.75, 0}, kReducedCosts,
       {}, {}, 3},
      {"the same, column 6's the smaller", {1, 0, 0, 0.25, 1, 0, 0.75, 0}, column_6_least, {},
       {}, 6},
      {"equal reduced costs too: the first", {1, 0, 0, 0.75, 0.25, 0, 0, 1}, kReducedCosts, {},
       {}, 3},
      {"within 1e-6 of 0 or 1: whole, and the row rule decides",
       {1, 1e-7, 1 - 1e-7, 0, 1, 0, 1, 0}, kReducedCosts, {}, {}, 5},
      {"1e-5 from 0 is fractional", {1, 1e-5, 1 - 1e-7, 0, 1, 0, 1, 0}, kReducedCosts, {}, {},
       1},
      {"fixed and dropped columns are passed over", {1, 0, 0.5, 0.5, 0, 0, 0.6, 0},
       kReducedCosts, {Decided(3, false)}, {2}, 6},
      {"whole but for a fixed column: the row rule, row 3 left with two",
       {1, 0, 0, 0.5, 0, 1, 0, 0}, kReducedCosts, {Decided(3, true)}, {}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node(c.fixed, c.dropped);
    EXPECT_EQ(node.Branch(c.rc, &c.x), c.branch);
  }
}

}  // namespace
}  // namespace covsolve::internal
