// Bounding a node (bnb/node_bounder.h) on cores small enough that their
// Lagrangian bound is known by hand: the bound returned holds, meets the
// known value, cuts the node off against a cover it proves optimal, and a
// root's run returns at its better bounds while a son's runs through.
#include "bnb/node_bounder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "support/small_cores.h"

namespace covsolve::internal {
namespace {

// The bounding of the whole core `core` (its root), of `kind`, against a
// cover of `cover` (0: none), from the root's multipliers; the number of
// better bounds the run returned at goes to *pauses.
DualOutcome BoundRoot(const CoverInstance& core, BoundKind kind, long long cover, int* pauses) {
  const DroppedColumns none(static_cast<std::size_t>(core.num_cols()), 0);
  NodeState node(core, none);
  EXPECT_TRUE(node.Apply(nullptr, {}));
  node.Build();
  const Advanced advanced;
  NodeBounder bounder(core, advanced);
  bounder.LoadRootMultipliers(node.sub());
  const std::atomic<double> cutoff(cover > 0 ? static_cast<double>(cover) - 1.0 : HUGE_VAL);
  const std::atomic<double> target(cover > 0 ? static_cast<double>(cover) : 2.0);
  StopToken stop;
  DualRun& run = bounder.Begin(kind, node.sub(), &cutoff, &target, &stop);
  *pauses = 0;
  while (run.Next() == DualRun::Event::kBetter) ++*pauses;
  // The multipliers left are the best, and their reduced costs those of
  // the subproblem's columns.
  EXPECT_EQ(bounder.u().count(), node.sub().num_rows());
  EXPECT_EQ(bounder.rc().count(), node.sub().num_cols());
  return run.outcome();
}

// The triangle: three rows, each pair covered by a column of cost 1. Every
// cover takes two columns (cost 2); the LP, and so the best Lagrangian
// bound, is 1.5 (each multiplier 1/2, each reduced cost 0). A bound above
// 1 proves a cover of 2 optimal.
const CoverInstance kTriangle = SmallCore({1, 1, 1}, {{0, 2}, {0, 1}, {1, 2}});

TEST(NodeBounder, BoundsTheTriangleByItsLagrangianValue) {
  int pauses = 0;
  const DualOutcome free = BoundRoot(kTriangle, BoundKind::kRoot, 0, &pauses);
  EXPECT_LE(free.bound - free.margin, 1.5);
  EXPECT_GT(free.bound, 1.49);
  EXPECT_FALSE(free.cut_off);
  EXPECT_FALSE(free.exact);
  EXPECT_FALSE(free.stopped);
  EXPECT_GT(pauses, 0) << "a root's run returns at its better bounds";

  const DualOutcome against = BoundRoot(kTriangle, BoundKind::kRoot, 2, &pauses);
  EXPECT_TRUE(against.cut_off);
  EXPECT_GT(against.bound - against.margin, 1.0);
  EXPECT_LE(against.bound - against.margin, 1.5);

  const DualOutcome son = BoundRoot(kTriangle, BoundKind::kNode, 0, &pauses);
  EXPECT_EQ(pauses, 0) << "a son's run returns at its end alone";
  EXPECT_LE(son.bound - son.margin, 1.5);
}

// One row, two columns of cost 3 and 5: the cheapest cover, column 0, is
// the Lagrangian solution at a multiplier just above 3, whose bound is 3.
TEST(NodeBounder, ACoveringLagrangianSolutionIsExact) {
  const CoverInstance one_row = SmallCore({3, 5}, {{0, 1}});
  int pauses = 0;
  const DualOutcome outcome = BoundRoot(one_row, BoundKind::kRoot, 0, &pauses);
  EXPECT_TRUE(outcome.exact);
  EXPECT_NEAR(outcome.bound, 3.0, 1e-9);
  EXPECT_LE(outcome.bound - outcome.margin, 3.0);
}

// A stop that holds ends the run, which says so, with a bound that still
// holds.
TEST(NodeBounder, AStoppedRunSaysSo) {
  const DroppedColumns none(3, 0);
  NodeState node(kTriangle, none);
  ASSERT_TRUE(node.Apply(nullptr, {}));
  node.Build();
  const Advanced advanced;
  NodeBounder bounder(kTriangle, advanced);
  bounder.LoadRootMultipliers(node.sub());
  const std::atomic<double> cutoff(HUGE_VAL);
  const std::atomic<double> target(2.0);
  StopToken stop;
  stop.Stop(Status::kInterrupted);
  DualRun& run = bounder.Begin(BoundKind::kNode, node.sub(), &cutoff, &target, &stop);
  while (run.Next() == DualRun::Event::kBetter) {
  }
  EXPECT_TRUE(run.outcome().stopped);
  EXPECT_LE(run.outcome().bound - run.outcome().margin, 1.5);
}

}  // namespace
}  // namespace covsolve::internal
