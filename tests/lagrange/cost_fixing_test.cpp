#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lagrange/cost_fixing.h"
#include "problem/problem_record.h"
#include "support/test_support.h"

namespace {

// Five rows; column 0 (cost 7) covers rows 1 and 3, column 1 (cost 1)
// covers rows 0, 2 and 4.
constexpr const char* kFiveRows = "5 2\n7 1\n1 2\n1 1\n1 2\n1 1\n1 2\n";

// Loads kFiveRows as the start of a bounding run: nothing fixed, no row
// taken out, Fix 0.
void LoadFiveRows() {
  ASSERT_TRUE(LoadInstanceText(kFiveRows));
  for (int r = 0; r < GS.NumRow; r++) GS.RowFixedCovered[r] = 0;
  Fix = 0.0f;
}

void SetList(int* list, int* count, std::vector<int> values) {
  for (size_t i = 0; i < values.size(); i++) list[i] = values[i];
  *count = static_cast<int>(values.size());
}

std::vector<int> ActiveRows() { return {GS.ActiveRows, GS.ActiveRows + GS.NumActiveRows}; }

}  // namespace

TEST(SensAnal, FixesToZeroWhenTheBoundPlusReducedCostReachesTheUpperBound) {
  const float nan = std::nanf("");
  const struct {
    float lower, reduced, upper;
    int fixed;
  } cases[] = {
      {0.0f, 4.0f, 4.0f, 1},   // exactly equal: at least, so fixed
      {0.0f, 5.0f, 4.0f, 1},
      {0.0f, 3.5f, 4.0f, 0},
      {1.0f, nan, 4.0f, 0},    // a NaN on either side fixes nothing
      {nan, 5.0f, 4.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " + " << c.reduced << " >= " << c.upper);
    ReleaseGSAtExit release;
    LoadFiveRows();
    SetList(GS.PosCols, &GS.NumPosCols, {0});
    GS.NumLagrCols = 0;
    GS.RedCost[0] = c.reduced;
    GS.FixedTo[0] = 7;

    SensAnal(c.lower, c.upper);

    EXPECT_EQ(GS.IsFixed[0], c.fixed);
    EXPECT_EQ(GS.FixedTo[0], c.fixed ? 0 : 7);
    EXPECT_EQ(Fix, 0.0f);
    EXPECT_EQ(ActiveRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

TEST(SensAnal, FixesToOneByReducedCostMinusLowerBound) {
  const struct {
    float reduced;
    int fixed;
  } cases[] = {
      {-3.0f, 1},  // -3 - (-10) = 7, at least 5
      {-6.0f, 0},  // -6 - (-10) = 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reduced);
    ReleaseGSAtExit release;
    LoadFiveRows();
    GS.NumPosCols = 0;
    SetList(GS.LagrCols, &GS.NumLagrCols, {0});
    GS.RedCost[0] = c.reduced;
    GS.FixedTo[0] = 0;

    SensAnal(-10.0f, 5.0f);

    EXPECT_EQ(GS.IsFixed[0], c.fixed);
    EXPECT_EQ(Fix, c.fixed ? 7.0f : 0.0f);
    EXPECT_EQ(GS.FixedTo[0], c.fixed ? 1 : 0);
  }
}

// Column 0 covers rows 1 and 3. Walking backwards, row 3 goes first (row 4
// moves into its place), then row 1 (row 4, last again, moves once more).
TEST(SensAnal, FixingToOneTakesTheCoveredRowsOutWalkingBackwards) {
  ReleaseGSAtExit release;
  LoadFiveRows();
  GS.NumPosCols = 0;
  SetList(GS.LagrCols, &GS.NumLagrCols, {0});
  GS.RedCost[0] = -3.0f;

  SensAnal(-10.0f, 5.0f);

  EXPECT_EQ(ActiveRows(), (std::vector<int>{0, 4, 2}));
  EXPECT_EQ(GS.RowFixedCovered[1], 1);
  EXPECT_EQ(GS.RowFixedCovered[3], 1);
  EXPECT_EQ(GS.RowFixedCovered[0] + GS.RowFixedCovered[2] + GS.RowFixedCovered[4], 0);
}

TEST(SensAnal, AColumnAlreadyFixedInTheRunIsLeftAlone) {
  ReleaseGSAtExit release;
  LoadFiveRows();
  SetList(GS.PosCols, &GS.NumPosCols, {1});
  SetList(GS.LagrCols, &GS.NumLagrCols, {0});
  GS.RedCost[0] = -3.0f;
  GS.RedCost[1] = 20.0f;

  SensAnal(-10.0f, 5.0f);
  GS.FixedTo[1] = 9;  // a second fix to 0 would write 0 here
  SensAnal(-10.0f, 5.0f);

  EXPECT_EQ(Fix, 7.0f);
  EXPECT_EQ(GS.FixedTo[0], 1);
  EXPECT_EQ(GS.FixedTo[1], 9);
  EXPECT_EQ(ActiveRows(), (std::vector<int>{0, 4, 2}));
}
