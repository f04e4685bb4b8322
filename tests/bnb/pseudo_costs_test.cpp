#include "bnb/pseudo_costs.h"

#include <gtest/gtest.h>

namespace covsolve::internal {
namespace {

// A column's estimate is the mean of its own trials in that direction;
// without any, the mean of every column's; without those either, 1. A
// column counts as tried as often as its rarer direction.
TEST(PseudoCosts, EstimatesFromTheColumnThenFromAllColumns) {
  PseudoCosts costs(3);
  EXPECT_EQ(costs.Estimate(0, false), 1.0);
  EXPECT_EQ(costs.Estimate(0, true), 1.0);
  costs.Record(0, false, 2.0);
  costs.Record(0, false, 4.0);
  costs.Record(1, false, 9.0);
  costs.Record(1, true, 0.5);
  EXPECT_EQ(costs.Estimate(0, false), 3.0);
  EXPECT_EQ(costs.Estimate(0, true), 0.5);  // column 1's alone
  EXPECT_EQ(costs.Estimate(2, false), 5.0);  // (2 + 4 + 9) / 3
  EXPECT_EQ(costs.Trials(0), 0);
  EXPECT_EQ(costs.Trials(1), 1);
  EXPECT_EQ(costs.Trials(2), 0);
}

}  // namespace
}  // namespace covsolve::internal
