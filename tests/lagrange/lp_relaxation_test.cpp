// The LP relaxation of a node: its duals and solution against the LP of
// the node's subproblem solved from scratch, over one relaxation serving
// node after node (warm starts, a working set that grows, is priced and is
// thinned).
#include <gtest/gtest.h>

#include <ClpSimplex.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lagrange/dual_bound.h"
#include "lagrange/lp_relaxation.h"
#include "problem/cover_instance.h"
#include "problem/sparse_matrix.h"

namespace {

using covsolve::internal::CoreCol;
using covsolve::internal::CoreRow;
using covsolve::internal::CoverInstance;
using covsolve::internal::TypedIndices;
using covsolve::internal::DualProblem;
using covsolve::internal::LineLists;

CoverInstance MakeCore(int rows, const std::vector<std::vector<int>>& columns,
                       const std::vector<long long>& costs) {
  LineLists lists;
  lists.start.push_back(0);
  for (const auto& column : columns) {
    lists.entries.insert(lists.entries.end(), column.begin(), column.end());
    lists.start.push_back(lists.entries.size());
  }
  return CoverInstance{costs, covsolve::internal::MatrixFromColumns(rows, std::move(lists))};
}

// A node's subproblem, made as the search makes one: the rows that no
// taken column covers, the columns neither taken nor left out that cover
// one of them.
struct Node {
  std::vector<int> taken;
  std::vector<int> row_id, col_id;
  std::vector<double> cost;
  std::vector<std::size_t> col_start{0}, row_start{0};
  std::vector<int> col_rows, row_cols;
  double fixed_cost = 0.0;
  bool coverable = true;  // every row has a column

  DualProblem View() const {
    return {static_cast<int>(row_id.size()), static_cast<int>(col_id.size()), cost.data(),
            col_start.data(), col_rows.data(), row_start.data(), row_cols.data(), fixed_cost, 4};
  }
};

Node MakeNode(const CoverInstance& core, const std::vector<int>& taken,
              const std::vector<unsigned char>& left_out) {
  Node node;
  node.taken = taken;
  std::vector<int> sub_row(static_cast<std::size_t>(core.num_rows()), 0);
  for (int col : taken) {
    node.fixed_cost += static_cast<double>(core.costs[col]);
    for (const int* row = core.matrix.cols.begin(col); row != core.matrix.cols.end(col); ++row) {
      sub_row[*row] = -1;
    }
  }
  for (int i = 0; i < core.num_rows(); i++) {
    if (sub_row[i] == 0) {
      sub_row[i] = static_cast<int>(node.row_id.size());
      node.row_id.push_back(i);
    }
  }
  std::vector<std::vector<int>> rows(node.row_id.size());
  for (int col = 0; col < core.num_cols(); col++) {
    if (left_out[col] || std::count(taken.begin(), taken.end(), col) > 0) continue;
    const std::size_t before = node.col_rows.size();
    for (const int* row = core.matrix.cols.begin(col); row != core.matrix.cols.end(col); ++row) {
      if (sub_row[*row] < 0) continue;
      rows[sub_row[*row]].push_back(static_cast<int>(node.col_id.size()));
      node.col_rows.push_back(sub_row[*row]);
    }
    if (node.col_rows.size() == before) continue;
    node.col_id.push_back(col);
    node.cost.push_back(static_cast<double>(core.costs[col]));
    node.col_start.push_back(node.col_rows.size());
  }
  for (const auto& row : rows) {
    node.coverable = node.coverable && !row.empty();
    node.row_cols.insert(node.row_cols.end(), row.begin(), row.end());
    node.row_start.push_back(node.row_cols.size());
  }
  return node;
}

// The LP optimum of the node's subproblem, solved from scratch over all
// its columns, with the fixed cost.
double ColdOptimum(const Node& node) {
  const DualProblem problem = node.View();
  std::vector<CoinBigIndex> starts(node.col_start.begin(), node.col_start.end());
  const std::vector<double> ones(node.col_rows.size(), 1.0);
  const std::vector<double> lower(node.col_id.size(), 0.0), upper(node.col_id.size(), 1.0);
  const std::vector<double> row_lower(node.row_id.size(), 1.0),
      row_upper(node.row_id.size(), COIN_DBL_MAX);
  ClpSimplex lp;
  lp.setLogLevel(0);
  lp.loadProblem(problem.num_cols, problem.num_rows, starts.data(), node.col_rows.data(),
                 ones.data(), lower.data(), upper.data(), node.cost.data(), row_lower.data(),
                 row_upper.data());
  lp.dual();
  EXPECT_EQ(lp.status(), 0);
  return lp.objectiveValue() + node.fixed_cost;
}

struct Answer {
  bool solved;
  double bound;  // L(y) over `evaluated`
  std::vector<double> y, x;
};

// The relaxation's answer at `node` with the columns `excluded` (per sub
// column) left out, and the bound of its duals over the subproblem
// `evaluated` (the node less those columns).
Answer SolveNode(covsolve::internal::LpRelaxation* relaxation, const Node& node,
                 const std::vector<unsigned char>& excluded, const Node& evaluated) {
  const DualProblem problem = node.View();
  Answer answer{false, 0.0, std::vector<double>(node.row_id.size()),
                std::vector<double>(node.col_id.size())};
  // Reduced costs at multipliers of 0: each row starts from its cheapest.
  const std::vector<double> rc(node.cost);
  const std::vector<CoreRow> row_id = TypedIndices<CoreRow>(node.row_id);
  const std::vector<CoreCol> col_id = TypedIndices<CoreCol>(node.col_id);
  answer.solved = relaxation->Solve(TypedIndices<CoreCol>(node.taken), problem, row_id.data(),
                                    col_id.data(),
                                    excluded.data(), rc.data(), answer.y.data(), answer.x.data(),
                                    nullptr);
  if (!answer.solved) return answer;
  std::vector<double> reduced(evaluated.col_id.size());
  double margin = 0.0;
  answer.bound = covsolve::internal::EvaluateDual(evaluated.View(), answer.y.data(), reduced.data(), &margin);
  return answer;
}

}  // namespace

// The odd cycle of three rows, each column covering two: the LP takes
// every column at one half. With a column taken, the row it leaves needs
// one more column.
TEST(LpRelaxation, SolvesTheOddCycleAndItsNodes) {
  const CoverInstance core = MakeCore(3, {{0, 1}, {1, 2}, {0, 2}}, {1, 1, 1});
  covsolve::internal::LpRelaxation relaxation(core, covsolve::Advanced{});
  const std::vector<unsigned char> none(3, 0);
  const Node root = MakeNode(core, {}, none);
  Answer answer = SolveNode(&relaxation, root, none, root);
  ASSERT_TRUE(answer.solved);
  EXPECT_NEAR(answer.bound, 1.5, 1e-9);
  for (double value : answer.x) EXPECT_NEAR(value, 0.5, 1e-9);

  const Node son = MakeNode(core, {0}, none);  // row 2 is left, columns 1 and 2 cover it
  ASSERT_EQ(son.row_id, std::vector<int>({2}));
  answer = SolveNode(&relaxation, son, {0, 0}, son);
  ASSERT_TRUE(answer.solved);
  EXPECT_NEAR(answer.bound, 2.0, 1e-9);
  EXPECT_NEAR(answer.x[0] + answer.x[1], 1.0, 1e-9);

  // Back at the root with column 2 excluded: the other two cover it.
  answer = SolveNode(&relaxation, root, {0, 0, 1}, MakeNode(core, {}, {0, 0, 1}));
  ASSERT_TRUE(answer.solved);
  EXPECT_NEAR(answer.bound, 2.0, 1e-9);
  EXPECT_EQ(answer.x, std::vector<double>({1.0, 1.0, 0.0}));
}

// Random cores of many columns a row, and on each one relaxation serving
// hundreds of random nodes (columns taken, columns left out by the node or
// excluded at the call) in no particular order, so that its warm starts
// come from unrelated nodes and its working set passes the size where it
// is thinned, with strong branching's trials between them. Each node's
// bound from the duals must equal the LP optimum solved from scratch, and
// the solution must be one of it.
TEST(LpRelaxation, MatchesTheLpSolvedFromScratchNodeAfterNode) {
  std::mt19937 random(20261214);
  for (int trial = 0; trial < 8; trial++) {
    const int rows = 4 + static_cast<int>(random() % 7);
    const int cols = 100 + static_cast<int>(random() % 400);
    std::vector<std::vector<int>> columns(cols);
    std::vector<long long> costs(cols);
    for (int j = 0; j < cols; j++) {
      for (int i = 0; i < rows; i++) {
        if (random() % 3 == 0) columns[j].push_back(i);
      }
      if (columns[j].empty()) columns[j].push_back(static_cast<int>(random() % rows));
      costs[j] = 1 + static_cast<long long>(random() % 20);
    }
    const CoverInstance core = MakeCore(rows, columns, costs);
    covsolve::internal::LpRelaxation relaxation(core, covsolve::Advanced{});
    for (int visit = 0; visit < 400; visit++) {
      std::vector<int> taken;
      for (int t = static_cast<int>(random() % 3); t > 0; t--) taken.push_back(static_cast<int>(random() % cols));
      std::sort(taken.begin(), taken.end());
      taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
      std::vector<unsigned char> left_out(static_cast<std::size_t>(cols), 0);
      for (auto& out : left_out) out = random() % 3 == 0;
      for (int col : taken) left_out[col] = 0;
      const Node node = MakeNode(core, taken, left_out);
      if (!node.coverable || node.row_id.empty()) continue;
      std::vector<unsigned char> excluded(node.col_id.size(), 0);
      for (auto& out : excluded) out = random() % 10 == 0;
      // The same node with the excluded columns left out: the LP solved.
      for (std::size_t j = 0; j < excluded.size(); j++) {
        if (excluded[j]) left_out[node.col_id[j]] = 1;
      }
      const Node without = MakeNode(core, taken, left_out);
      if (!without.coverable) continue;
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", visit " << visit);
      const Answer answer = SolveNode(&relaxation, node, excluded, without);
      ASSERT_TRUE(answer.solved);
      const double optimum = ColdOptimum(without);
      EXPECT_NEAR(answer.bound, optimum, 1e-7);
      double value = node.fixed_cost;
      std::vector<double> covered(node.row_id.size(), 0.0);
      for (std::size_t j = 0; j < node.col_id.size(); j++) {
        EXPECT_GE(answer.x[j], -1e-9);
        EXPECT_LE(answer.x[j], 1.0 + 1e-9);
        if (excluded[j]) {
          EXPECT_EQ(answer.x[j], 0.0);
        }
        value += node.cost[j] * answer.x[j];
        for (std::size_t e = node.col_start[j]; e < node.col_start[j + 1]; e++) {
          covered[node.col_rows[e]] += answer.x[j];
        }
      }
      EXPECT_NEAR(value, optimum, 1e-7);
      for (double sum : covered) EXPECT_GE(sum, 1.0 - 1e-7);
      for (double dual : answer.y) EXPECT_GE(dual, 0.0);
      // Strong branching's trials on a column of the solution, over the
      // working set: each son's objective is at least its LP optimum
      // solved from scratch (infinite when the son has no cover), and the
      // next node starts from this node's basis as if no trial had been
      // made.
      for (std::size_t j = 0; j < node.col_id.size(); j++) {
        if (answer.x[j] <= 1e-6 || answer.x[j] >= 1.0 - 1e-6) continue;
        const int col = node.col_id[j];
        std::vector<int> up_taken = taken;
        up_taken.insert(std::upper_bound(up_taken.begin(), up_taken.end(), col), col);
        std::vector<unsigned char> down_out = left_out;
        down_out[col] = 1;
        const Node down_son = MakeNode(core, taken, down_out);
        const Node up_son = MakeNode(core, up_taken, left_out);
        const double down = relaxation.TrialGain(CoreCol(col), 0.0, 1000);
        const double up = relaxation.TrialGain(CoreCol(col), 1.0, 1000);
        if (down_son.coverable) {
          EXPECT_GE(optimum + down, ColdOptimum(down_son) - 1e-7);
        } else {
          EXPECT_EQ(down, HUGE_VAL);
        }
        EXPECT_GE(optimum + up, ColdOptimum(up_son) - 1e-7);
        EXPECT_GE(up, -1e-7);
        break;
      }
    }
    EXPECT_GT(relaxation.solves(), 100);
  }
}

// A stop asked for during a solve ends it, even one that needs no second
// round of pricing (every row's columns fit the working set), where the
// caller is not asked between rounds; the relaxation then serves the next
// solve as if that one had not been cut short.
TEST(LpRelaxation, AStopAskedDuringASolveEndsIt) {
  const int rows = 600;
  std::mt19937 random(20261215);
  std::vector<std::vector<int>> columns;
  std::vector<long long> costs;
  for (int j = 0; j < rows; j++) {
    std::vector<int> column{j, (j + 1) % rows, (j + 5) % rows};
    std::sort(column.begin(), column.end());
    columns.push_back(column);
    costs.push_back(1 + static_cast<long long>(random() % 20));
  }
  const CoverInstance core = MakeCore(rows, columns, costs);
  const std::vector<unsigned char> none(static_cast<std::size_t>(rows), 0);
  const Node root = MakeNode(core, {}, none);
  const DualProblem problem = root.View();
  std::vector<double> y(root.row_id.size()), x(root.col_id.size());
  covsolve::internal::LpRelaxation relaxation(core, covsolve::Advanced{});
  covsolve::internal::StopToken stop;
  stop.Stop(covsolve::Status::kInterrupted);
  const std::vector<CoreRow> row_id = TypedIndices<CoreRow>(root.row_id);
  const std::vector<CoreCol> col_id = TypedIndices<CoreCol>(root.col_id);
  EXPECT_FALSE(relaxation.Solve({}, problem, row_id.data(), col_id.data(), none.data(),
                                root.cost.data(), y.data(), x.data(), &stop));
  const Answer answer = SolveNode(&relaxation, root, none, root);
  ASSERT_TRUE(answer.solved);
  EXPECT_NEAR(answer.bound, ColdOptimum(root), 1e-7);
  EXPECT_EQ(relaxation.WorkingColumns(), rows);
}
