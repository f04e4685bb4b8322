// A node's decisions applied to the core (bnb/subproblem.h): the rows left
// with one free column take it, a row left with none ends the node.
#include "bnb/subproblem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The core whose rows list these columns (0-based), unit costs.
covsolve::internal::CoverInstance CoreOf(int num_cols, const std::vector<std::vector<int>>& rows) {
  covsolve::internal::LineLists columns;
  columns.start.push_back(0);
  for (int j = 0; j < num_cols; j++) {
    for (std::size_t i = 0; i < rows.size(); i++) {
      for (int c : rows[i]) {
        if (c == j) columns.entries.push_back(static_cast<int>(i));
      }
    }
    columns.start.push_back(columns.entries.size());
  }
  covsolve::internal::CoverInstance core;
  core.costs.assign(static_cast<std::size_t>(num_cols), 1);
  core.matrix = covsolve::internal::MatrixFromColumns(static_cast<int>(rows.size()), columns);
  return core;
}

// A decision of core column `col`, and the columns dropped for the whole
// search.
covsolve::internal::Decision D(int col, bool taken) {
  return {covsolve::internal::CoreCol(col), taken};
}
using Dropped = covsolve::internal::IndexedVector<covsolve::internal::CoreCol, unsigned char>;

}  // namespace

// Rows 0..3 of columns 0..4. Each case applies its decisions and says
// whether some row is left without a column, and which columns the rows
// left with one were given, in the rows' order. A column given to a row
// covers the rows after it that it is in, which then take nothing more.
TEST(NodeState, RowsLeftWithOneColumnTakeItAndRowsLeftWithNoneEndTheNode) {
  const covsolve::internal::CoverInstance core = CoreOf(5, {{0, 1}, {1, 2}, {2, 3, 4}, {0, 4}});
  const struct {
    const char* name;
    std::vector<covsolve::internal::Decision> decisions;
    std::vector<unsigned char> dropped;
    bool feasible;
    std::vector<int> forced;  // the columns taken for rows left with one
  } cases[] = {
      {"nothing decided", {}, {0, 0, 0, 0, 0}, true, {}},
      {"row 0 left with column 1, which covers row 1",
       {D(0, false)}, {0, 0, 0, 0, 0}, true, {1, 4}},
      {"the same by a column dropped for the whole search", {}, {1, 0, 0, 0, 0}, true, {1, 4}},
      {"row 1 has no column left", {D(1, false), D(2, false)}, {0, 0, 0, 0, 0}, false, {}},
      {"taken columns cover rows with none left",
       {D(1, true), D(2, false), D(3, true), D(4, false)}, {0, 0, 0, 0, 0}, true, {0}},
      {"a row covered by a taken column needs none", {D(1, true), D(0, false)}, {0, 0, 0, 0, 0},
       true, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Dropped dropped(c.dropped);
    covsolve::internal::NodeState node(core, dropped);
    const std::size_t own = c.decisions.size();

    const bool feasible = node.Apply(nullptr, c.decisions);

    EXPECT_EQ(feasible, c.feasible);
    if (!feasible) continue;
    std::vector<int> forced;
    for (std::size_t t = own; t < node.decided().size(); t++) {
      EXPECT_TRUE(node.decided()[t].taken);
      forced.push_back(node.decided()[t].col().value());
    }
    EXPECT_EQ(forced, c.forced);
    node.Build();
    for (covsolve::internal::SubCol j : node.sub().Cols()) {
      EXPECT_TRUE(node.IsFree(node.sub().col_id[j]));
    }
    node.Clear();
  }
}

// One node state serves node after node while columns are dropped for the
// whole search in between (a better cover): each subproblem it builds is
// the one a fresh state builds, down to which core columns it maps.
TEST(NodeState, ServesNodeAfterNodeWhileColumnsAreDropped) {
  const covsolve::internal::CoverInstance core =
      CoreOf(6, {{0, 1, 5}, {1, 2, 5}, {2, 3, 4}, {0, 4, 5}, {3, 5}});
  const struct {
    std::vector<covsolve::internal::Decision> decisions;
    int drop;  // the column dropped before the node, or -1
  } nodes[] = {
      {{}, -1},
      {{D(5, false)}, -1},
      {{D(2, true)}, 1},
      {{D(0, false)}, -1},
      {{D(4, true)}, 3},
      {{}, -1},
  };
  Dropped dropped(6, 0);
  covsolve::internal::NodeState reused(core, dropped);
  for (std::size_t t = 0; t < sizeof(nodes) / sizeof(nodes[0]); t++) {
    SCOPED_TRACE("node " + std::to_string(t));
    if (nodes[t].drop >= 0) dropped[covsolve::internal::CoreCol(nodes[t].drop)] = 1;
    covsolve::internal::NodeState fresh(core, dropped);
    ASSERT_EQ(reused.Apply(nullptr, nodes[t].decisions), fresh.Apply(nullptr, nodes[t].decisions));
    reused.Build();
    fresh.Build();
    const covsolve::internal::Subproblem& a = reused.sub();
    const covsolve::internal::Subproblem& b = fresh.sub();
    EXPECT_EQ(a.row_id, b.row_id);
    EXPECT_EQ(a.col_id, b.col_id);
    EXPECT_EQ(a.cols.start, b.cols.start);
    EXPECT_EQ(a.cols.entries, b.cols.entries);
    EXPECT_EQ(a.rows.entries, b.rows.entries);
    EXPECT_EQ(a.fixed_cost, b.fixed_cost);
    EXPECT_EQ(a.longest, b.longest);
    for (covsolve::internal::CoreCol c : dropped.keys()) {
      EXPECT_EQ(reused.SubColumn(c), fresh.SubColumn(c));
    }
    reused.Clear();
  }
}
