#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "classic/lagrange_bound.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

constexpr float kRunLowerBoundStart = -999999.0f;
constexpr float kRunUpperBoundStart = 99999.0f;

// Three columns costing 3, 2, 2; row 0 is covered by columns 0 and 1, row 1
// by columns 0 and 2.
constexpr const char* kThreeColumns = "2 3\n3 2 2\n2 1 2\n2 1 3\n";

// Loads an instance as at the start of a root run: multipliers 0, nothing
// fixed, Fix 0, Delete clear.
void LoadForEvaluation(const char* text) {
  ASSERT_TRUE(LoadInstanceText(text));
  for (int r = 0; r < GS.NumRow; r++) {
    GS.Penalty[r] = 0.0f;
    GS.RowFixedCovered[r] = 0;
  }
  Fix = 0.0f;
  Delete = 0;
}

std::vector<int> List(const int* list, int count) { return {list, list + count}; }

struct Evaluation {
  int result;
  int is_better;
  float lower;
  float upper;
  std::string output;
};

Evaluation Evaluate(float lower, float upper, float penalty_sum) {
  Evaluation e{0, -1, lower, upper, ""};
  BeginCapture();
  e.result = LagrangeLB(&e.upper, &e.lower, penalty_sum, &e.is_better);
  e.output = EndCapture();
  return e;
}

}  // namespace

TEST(LagrangeLB, WorkedEvaluationBuildsTheGreedyCover) {
  ReleaseGSAtExit release;
  LoadForEvaluation(kThreeColumns);

  const Evaluation e = Evaluate(kRunLowerBoundStart, kRunUpperBoundStart, 0.0f);

  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.is_better, 1);
  EXPECT_EQ(LBTMP, 0.0f);
  EXPECT_EQ(e.lower, 0.0f);
  EXPECT_EQ(e.upper, 4.0f);
  EXPECT_EQ(std::vector<float>(GS.RedCost, GS.RedCost + 3), (std::vector<float>{3, 2, 2}));
  EXPECT_EQ(List(GS.LagrCols, GS.NumLagrCols), std::vector<int>{});
  EXPECT_EQ(List(GS.PosCols, GS.NumPosCols), std::vector<int>{0});
  EXPECT_EQ(List(GS.SolCols, GS.NumSolCols), (std::vector<int>{1, 2}));
  EXPECT_EQ(List(GS.IsFixed, 3), (std::vector<int>{0, 0, 0}));  // 0 + 3 is below 4
  EXPECT_EQ(Delete, 0);
  EXPECT_EQ(e.output, "");
}

// A value equal to the run's lower bound is no improvement: no cover, no
// change of the upper bound, no fixing (with these bounds the fixing would
// fix every column to 0).
TEST(LagrangeLB, AnEqualValueBuildsNoCoverAndFixesNothing) {
  ReleaseGSAtExit release;
  LoadForEvaluation(kThreeColumns);

  const Evaluation e = Evaluate(0.0f, 2.0f, 0.0f);

  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.is_better, 0);
  EXPECT_EQ(e.lower, 0.0f);
  EXPECT_EQ(e.upper, 2.0f);
  EXPECT_EQ(List(GS.PosCols, GS.NumPosCols), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(GS.NumSolCols, 0);
  EXPECT_EQ(List(GS.IsFixed, 3), (std::vector<int>{0, 0, 0}));
}

TEST(LagrangeLB, SplitsColumnsByTheSignOfTheirReducedCost) {
  // One row covered by its only column of cost 3: the multiplier decides.
  const float nan = std::nanf("");
  const struct {
    float penalty;
    bool in_lagrangian_solution;
    float value;  // LBTMP = (reduced cost if <= 0) + penalty
  } cases[] = {
      {2.0f, false, 2.0f},
      {3.0f, true, 3.0f},  // a reduced cost of exactly 0 belongs to the solution
      {4.0f, true, 3.0f},
      {nan, false, nan},   // a NaN reduced cost counts as positive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.penalty);
    ReleaseGSAtExit release;
    LoadForEvaluation("1 1\n3\n1 1\n");
    GS.Penalty[0] = c.penalty;

    Evaluate(kRunLowerBoundStart, kRunUpperBoundStart, c.penalty);

    EXPECT_EQ(GS.NumLagrCols, c.in_lagrangian_solution ? 1 : 0);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(LBTMP));
    } else {
      EXPECT_EQ(LBTMP, c.value);
    }
  }
}

// Row 0 takes column 0, and the last column of PosCols (3) moves into its
// place, ahead of column 2. Row 1 then has columns 2 and 3 at equal cost and
// takes column 3, the first in the current order of PosCols.
TEST(LagrangeLB, GreedyBreaksTiesByPositionInPosCols) {
  ReleaseGSAtExit release;
  LoadForEvaluation("2 4\n1 5 5 5\n1 1\n2 3 4\n");

  const Evaluation e = Evaluate(kRunLowerBoundStart, kRunUpperBoundStart, 0.0f);

  EXPECT_EQ(List(GS.SolCols, GS.NumSolCols), (std::vector<int>{0, 3}));
  EXPECT_EQ(List(GS.PosCols, GS.NumPosCols), (std::vector<int>{2, 1}));
  EXPECT_EQ(e.upper, 6.0f);
}

TEST(LagrangeLB, ARowThatNoColumnCoversIsLeftOutOfTheCover) {
  ReleaseGSAtExit release;
  LoadForEvaluation("2 1\n4\n0\n1 1\n");

  const Evaluation e = Evaluate(kRunLowerBoundStart, kRunUpperBoundStart, 0.0f);

  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(List(GS.SolCols, GS.NumSolCols), std::vector<int>{0});
  EXPECT_EQ(e.upper, 4.0f);
  EXPECT_EQ(Delete, 0);
}

// The evaluation improves the bound, then finds a row that no available
// column covers: it stops with Delete set, the upper bound unchanged and no
// fixing (with these bounds the fixing would fix column 1, left in PosCols,
// to 0). Row 0 is covered by columns 0 (cost 1) and 1 (cost 5), row 1 only
// by column 2.
TEST(LagrangeLB, GreedyFailureStopsTheEvaluation) {
  const struct {
    const char* why;
    const char* instance;
    int active_cols;
  } cases[] = {
      {"the covering column is not active", "2 3\n1 5 1\n2 1 2\n1 3\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ReleaseGSAtExit release;
    LoadForEvaluation(c.instance);
    GS.NumActiveCols = c.active_cols;

    const Evaluation e = Evaluate(kRunLowerBoundStart, 0.5f, 0.0f);

    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.output, "errore  in lagrange lb");
    EXPECT_EQ(Delete, 1);
    EXPECT_EQ(e.is_better, 1);
    EXPECT_EQ(e.lower, 0.0f);
    EXPECT_EQ(LBTMP, 0.0f);
    EXPECT_EQ(e.upper, 0.5f);
    EXPECT_EQ(GS.IsFixed[1], 0);
  }
}

// The node's decided columns seed the cover, whatever their value, and its
// free columns complete it over every row of the instance.
TEST(CalcolaUpperBound, CompletesTheNodesDecidedColumnsFromItsFreeColumns) {
  ReleaseGSAtExit release;
  // Rows: 0 by columns 0 and 1, 1 by column 2, 2 by columns 1 and 3.
  LoadForEvaluation("3 4\n3 1 2 1\n2 1 2\n1 3\n2 2 4\n");
  TBrenchStruct node{};
  int decided[] = {2};
  int free_cols[] = {0, 3};
  node.Combination = decided;
  node.NumCombination = 1;
  node.FreeCols = free_cols;
  node.NumFreeCols = 2;

  float cover_cost = -1.0f;
  BeginCapture();
  const int failed = CalcolaUpperBound(&cover_cost, &node);
  const std::string output = EndCapture();

  EXPECT_EQ(failed, 0);
  EXPECT_EQ(List(GS.SolCols, GS.NumSolCols), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(cover_cost, 6.0f);
  EXPECT_EQ(output, "");

  // Without column 3 among the free columns, row 2 cannot be covered.
  node.NumFreeCols = 1;
  BeginCapture();
  const int failed_again = CalcolaUpperBound(&cover_cost, &node);
  EXPECT_EQ(EndCapture(), "Solution non bouna sono in calcola upper bound");
  EXPECT_EQ(failed_again, 1);
  EXPECT_EQ(cover_cost, 0.0f);
}

// A row or a column that stands twice in its active list (the search never
// makes one) is counted twice, as the plain definition over the matrix
// counts it: the row's multiplier is subtracted twice, and the greedy takes
// the first place of a repeated column.
TEST(LagrangeLB, RepeatedActiveRowsAndColumnsCountAsOften) {
  const struct {
    const char* why;
    const char* instance;
    std::vector<int> active_cols;
    std::vector<int> active_rows;
    std::vector<float> multipliers;
    float penalty_sum;
    float lagrangian_value;
    std::vector<int> cover;
    float upper;
  } cases[] = {
      {"row 0 three times", "3 2\n1 1\n2 1 2\n1 1\n1 2\n", {0, 1}, {0, 0, 0}, {1, 0, 0}, 3.0f,
       -1.0f, {0, 1}, 2.0f},
      {"column 0 twice", "2 3\n5 5 7\n2 1 2\n2 1 3\n", {0, 1, 0}, {0, 1}, {0, 0}, 0.0f, 0.0f, {0},
       5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ReleaseGSAtExit release;
    LoadForEvaluation(c.instance);
    std::copy(c.active_cols.begin(), c.active_cols.end(), GS.ActiveCols);
    GS.NumActiveCols = static_cast<int>(c.active_cols.size());
    std::copy(c.active_rows.begin(), c.active_rows.end(), GS.ActiveRows);
    GS.NumActiveRows = static_cast<int>(c.active_rows.size());
    std::copy(c.multipliers.begin(), c.multipliers.end(), GS.Penalty);

    const Evaluation e = Evaluate(kRunLowerBoundStart, kRunUpperBoundStart, c.penalty_sum);

    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(LBTMP, c.lagrangian_value);
    EXPECT_EQ(List(GS.SolCols, GS.NumSolCols), c.cover);
    EXPECT_EQ(e.upper, c.upper);
  }
}
