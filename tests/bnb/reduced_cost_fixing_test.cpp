// Fixing by reduced costs at a node (bnb/incumbent.h): costs being whole, a
// cheaper cover than the incumbent's costs at most its cost less 1, so a
// column is left out when taking it would lift the node's bound past that,
// and taken when leaving it out would; a bound that passes by less than
// the reduced cost's rounding slack decides nothing.
#include "bnb/incumbent.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "support/small_cores.h"

namespace covsolve::internal {
namespace {

// What the fixing decided of each core column, from the decision `from` of
// the node's decided() on: '0' left out, '1' taken, '.' free ('?' for a
// column decided twice).
std::string FixedColumns(const NodeState& node, std::size_t from) {
  std::string fixed(static_cast<std::size_t>(node.core().num_cols()), '.');
  for (std::size_t t = from; t < node.decided().size(); t++) {
    const Decision& decision = node.decided()[t];
    char& mark = fixed[decision.col().value()];
    mark = mark == '.' ? (decision.taken ? '1' : '0') : '?';
  }
  return fixed;
}

// The reduced costs per sub column of the node, from one per core column.
IndexedVector<SubCol, double> PerSubColumn(const NodeState& node,
                                           const std::vector<double>& per_core) {
  IndexedVector<SubCol, double> rc(static_cast<std::size_t>(node.sub().num_cols()), 0.0);
  for (int c = 0; c < node.core().num_cols(); c++) {
    const SubCol j = node.SubColumn(CoreCol(c));
    if (j.valid()) rc[j] = per_core[c];
  }
  return rc;
}

// The slack is the unit roundoff times (longest + 2) times the magnitudes
// of the cost and of the multipliers subtracted from it (cost - rc).
TEST(ReducedCostSlack, GrowsWithTheLongestColumnAndTheMagnitudes) {
  const struct {
    double cost, rc;
    int longest;
    double units;  // of DBL_EPSILON, worked out by hand
  } cases[] = {
      {4.0, 1.5, 2, 26.0},    // 4 x (4 + 2.5)
      {1.0, -3.0, 0, 10.0},   // 2 x (1 + 4)
      {-2.0, -5.0, 3, 25.0},  // 5 x (2 + 3): a negative cost counts by its magnitude
      {3.0, 3.0, 6, 24.0},    // 8 x (3 + 0)
      {0.0, 0.0, 5, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cost " << c.cost << ", rc " << c.rc << ", longest "
                                    << c.longest);
    EXPECT_EQ(ReducedCostSlack(c.cost, c.rc, c.longest), c.units * DBL_EPSILON);
  }
}

// A node of bound 6 against a cover of 10: a column is decided when its
// reduced cost lifts the bound past 9 by more than its slack. Every column
// covers all six rows, so the longest column has 6 and a column's slack is
// 8 DBL_EPSILON times |cost| + |cost - rc|: about 24 DBL_EPSILON (3 units
// in the last place of 9, `ulp`) for a cost of 3 and rc near 3, and 40
// (5 ulp) for a cost of 1 and rc near -3. Every sum below is a multiple of
// ulp, so the comparisons are exact.
TEST(FixByReducedCosts, DecidesTheColumnsWhoseDecisionLiftsTheBoundPastTheIncumbentLessOne) {
  const double ulp = 8 * DBL_EPSILON;
  const struct {
    const char* name;
    long long cost;
    double rc;
    char fixed;
  } columns[] = {
      {"taking it lifts the bound to 9.5", 5, 3.5, '0'},
      {"taking it lifts the bound far past 9", 1000, 999.0, '0'},
      {"taking it lifts the bound to 9: a cover of 9 may take it", 3, 3.0, '.'},
      {"2 ulp past 9, within its slack of 3", 3, 3.0 + 2 * ulp, '.'},
      {"5 ulp past 9, beyond its slack", 3, 3.0 + 5 * ulp, '0'},
      {"1 ulp below 9", 3, 3.0 - ulp, '.'},
      {"a reduced cost of 0", 2, 0.0, '.'},
      {"leaving it out lifts the bound to 9.5", 1, -3.5, '1'},
      {"leaving it out lifts the bound to 9", 1, -3.0, '.'},
      {"4 ulp past 9 left out, within its slack of 5", 1, -3.0 - 4 * ulp, '.'},
      {"8 ulp past 9 left out, beyond its slack", 1, -3.0 - 8 * ulp, '1'},
      {"below 0, not enough to leave out", 2, -1.0, '.'},
  };
  std::vector<long long> costs;
  std::vector<double> rc_per_core;
  std::string expected;
  for (const auto& column : columns) {
    costs.push_back(column.cost);
    rc_per_core.push_back(column.rc);
    expected.push_back(column.fixed);
  }
  std::vector<int> every_column;
  for (std::size_t c = 0; c < costs.size(); c++) every_column.push_back(static_cast<int>(c));
  const CoverInstance core = SmallCore(costs, std::vector<std::vector<int>>(6, every_column));
  const DroppedColumns dropped(costs.size(), 0);
  NodeState node(core, dropped);
  ASSERT_TRUE(node.Apply(nullptr, {}));
  node.Build();
  ASSERT_EQ(node.sub().num_cols(), static_cast<int>(costs.size()));
  ASSERT_EQ(node.sub().longest, 6);
  Incumbent incumbent;
  incumbent.Offer(CoreCols({0}), 10);
  const std::size_t from = node.decided().size();

  FixByReducedCosts(incumbent, 6.0, PerSubColumn(node, rc_per_core), &node);

  const std::string fixed = FixedColumns(node, from);
  for (std::size_t c = 0; c < costs.size(); c++) {
    EXPECT_EQ(fixed[c], columns[c].fixed) << columns[c].name;
  }
}

// The same node with two columns that the cover of 10 would decide and a
// third like the first: what a missing or dearer cover leaves free, and
// columns dropped while the node ran (by a cover it found) left alone.
TEST(FixByReducedCosts, FollowsTheCoverHeldAndLeavesColumnsDroppedDuringTheNode) {
  const CoverInstance core = SmallCore({5, 1, 5}, {{0, 1, 2}, {0, 1, 2}});
  const std::vector<double> rc_per_core = {3.5, -3.5, 3.5};  // bound 6: 9.5 either way
  enum class Cover { kNone, kFound, kOutside };
  const struct {
    const char* name;
    Cover cover;
    long long cost;
    std::vector<int> dropped_during_the_node;
    const char* fixed;
  } cases[] = {
      {"no cover yet", Cover::kNone, 0, {}, "..."},
      {"a cover of 10 found by the search", Cover::kFound, 10, {}, "010"},
      {"a cover of 10 from outside the core", Cover::kOutside, 10, {}, "010"},
      {"a cover of 11: 9.5 is not past 10", Cover::kFound, 11, {}, "..."},
      {"columns 0 and 1 dropped while the node ran", Cover::kFound, 10, {0, 1}, "..0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DroppedColumns dropped(3, 0);
    NodeState node(core, dropped);
    ASSERT_TRUE(node.Apply(nullptr, {}));
    node.Build();
    for (int col : c.dropped_during_the_node) dropped[CoreCol(col)] = 1;
    Incumbent incumbent;
    if (c.cover == Cover::kFound) incumbent.Offer(CoreCols({0, 1}), c.cost);
    if (c.cover == Cover::kOutside) incumbent.OfferOutside(c.cost);
    const std::size_t from = node.decided().size();

    FixByReducedCosts(incumbent, 6.0, PerSubColumn(node, rc_per_core), &node);

    EXPECT_EQ(FixedColumns(node, from), c.fixed);
  }
}

}  // namespace
}  // namespace covsolve::internal
