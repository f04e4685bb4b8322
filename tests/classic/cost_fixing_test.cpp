#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "classic/cost_fixing.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"
#include "support/batch_support.h"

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

// A column of the Lagrangian solution is fixed to 1 when leaving it out
// would raise the bound to the upper bound: Zlb - RedCost >= Zub. The
// reversed test (RedCost - Zlb >= Zub) fires on any very negative bound, as
// in the first evaluations of a son's run, and must not.
TEST(SensAnal, FixesToOneWhenTheBoundMinusReducedCostReachesTheUpperBound) {
  const float nan = std::nanf("");
  const struct {
    const char* what;
    float lower, reduced, upper;
    int fixed;
  } cases[] = {
      {"4 + 1 reaches 5", 4.0f, -1.0f, 5.0f, 1},
      {"4 + 2 passes 5", 4.0f, -2.0f, 5.0f, 1},
      {"4 + 0.5 falls short of 5", 4.0f, -0.5f, 5.0f, 0},
      {"a very negative bound: the reversed test would fire", -10.0f, -3.0f, 5.0f, 0},
      {"a reduced cost of 0", 5.0f, 0.0f, 5.0f, 1},
      {"NaN bound", nan, -3.0f, 5.0f, 0},
      {"NaN reduced cost", 4.0f, nan, 5.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    LoadFiveRows();
    ClearRunCover();
    GS.NumPosCols = 0;
    SetList(GS.LagrCols, &GS.NumLagrCols, {0});
    GS.RedCost[0] = c.reduced;
    GS.FixedTo[0] = 0;

    SensAnal(c.lower, c.upper);

    EXPECT_EQ(GS.IsFixed[0], c.fixed);
    EXPECT_EQ(Fix, c.fixed ? 7.0f : 0.0f);
    EXPECT_EQ(GS.FixedTo[0], c.fixed ? 1 : 0);
    // The run's cover record notes the column, for the covers kept later.
    EXPECT_EQ(std::vector<int>(RunCover.FixedToOne, RunCover.FixedToOne + RunCover.NumFixedToOne),
              c.fixed ? std::vector<int>{0} : std::vector<int>{});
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

  SensAnal(4.0f, 5.0f);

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

  SensAnal(4.0f, 5.0f);
  GS.FixedTo[1] = 9;  // a second fix to 0 would write 0 here
  SensAnal(4.0f, 5.0f);

  EXPECT_EQ(Fix, 7.0f);
  EXPECT_EQ(GS.FixedTo[0], 1);
  EXPECT_EQ(GS.FixedTo[1], 9);
  EXPECT_EQ(ActiveRows(), (std::vector<int>{0, 4, 2}));
}
