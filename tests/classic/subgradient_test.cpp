#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "classic/lagrange_bound.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

std::vector<float> Multipliers() { return {GS.Penalty, GS.Penalty + GS.NumRow}; }

// A father node that only carries multipliers, as a son's run reads them.
struct Father {
  explicit Father(std::vector<float> multipliers) : penalty(std::move(multipliers)) {
    node.Penalty = penalty.data();
  }
  std::vector<float> penalty;
  TBrenchStruct node{};
};

struct RunResult {
  float value;
  int optimal;
  std::string output;
};

RunResult RunRoot(int iterations) {
  RunResult r{0.0f, -1, ""};
  BeginCapture();
  r.value = SubGradientLoop(nullptr, iterations, 2.0f, &r.optimal);
  r.output = EndCapture();
  return r;
}

// A son's run over the whole instance in GS (every row and column active).
RunResult RunSon(const Father& father, int iterations) {
  for (int r = 0; r < GS.NumRow; r++) GS.RowFixedCovered[r] = 0;
  RunResult r{0.0f, -1, ""};
  BeginCapture();
  r.value = NodeSubGradientLoop(1, nullptr, const_cast<TBrenchStruct*>(&father.node),
                                iterations, 2.0f, &r.optimal);
  r.output = EndCapture();
  return r;
}

// Three rows and three columns of cost 2, each covering two rows (0-1, 1-2,
// 0-2). The best Lagrangian value is 3, at multipliers 1; the cheapest cover
// costs 4. Started from multipliers 1, a son's run finds 3 at once and never
// improves on it, and its multipliers alternate between 0 and 2 while the
// step parameter is 2.
constexpr const char* kTriangle = "3 3\n2 2 2\n2 1 3\n2 1 2\n2 2 3\n";

}  // namespace

TEST(UpdateSub, ComponentIsOneMinusHowOftenTheLagrangianSolutionCoversTheRow) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTriangle));
  const struct {
    std::vector<int> solution;
    std::vector<float> subgradient;
  } cases[] = {
      {{}, {1.0f, 1.0f, 1.0f}},
      {{0}, {0.0f, 0.0f, 1.0f}},
      {{0, 1, 2}, {-1.0f, -1.0f, -1.0f}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.solution.size(); i++) GS.LagrCols[i] = c.solution[i];
    GS.NumLagrCols = static_cast<int>(c.solution.size());
    UpdateSub();
    EXPECT_EQ(std::vector<float>(GS.SubGrad, GS.SubGrad + 3), c.subgradient);
  }
}

TEST(UpdateLagrngianPenalties, StepsAndProjectsOntoNonNegativeValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  const struct {
    const char* why;
    float theta;
    std::vector<float> subgradient;
    std::vector<float> multipliers;
    float sum;
  } cases[] = {
      {"plain step", 0.5f, {1.0f, -1.0f, 0.0f}, {2.5f, 1.5f, 2.0f}, 6.0f},
      {"projected", 3.0f, {1.0f, -1.0f, -1.0f}, {5.0f, 0.0f, 0.0f}, 5.0f},
      // A zero squared norm makes the step infinite (or NaN): infinity times
      // a zero component is NaN, and every multiplier becomes 0.
      {"infinite step", inf, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
      {"NaN step", nan, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(kTriangle));
    for (int r = 0; r < 3; r++) {
      GS.Penalty[r] = 2.0f;
      GS.SubGrad[r] = c.subgradient[r];
    }
    float sum = -1.0f;
    UpdateLagrngianPenalties(c.theta, &sum);
    EXPECT_EQ(Multipliers(), c.multipliers);
    EXPECT_EQ(sum, c.sum);
  }
}

// Two rows covered by one column of cost 3: the first evaluation has value
// 0 and cover cost 3, every component is 1, so the first step is
// 2.0 x (1.05 x 3 - 0) / 2, formed in double precision and rounded once.
TEST(SubGradientLoop, FirstRootStepIsTakenInDoublePrecision) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("2 1\n3\n1 1\n1 1\n"));
  const float expected = static_cast<float>(2.0 * (1.05 * 3.0 - 0.0) / 2.0);
  const float single = 2.0f * (1.05f * 3.0f - 0.0f) / 2.0f;
  ASSERT_NE(expected, single) << "the fixture no longer tells the two precisions apart";

  const RunResult r = RunRoot(1);

  EXPECT_EQ(r.optimal, 0);
  EXPECT_EQ(ub, 3.0f);
  EXPECT_EQ(r.value, 0.0f);
  EXPECT_EQ(Multipliers(), (std::vector<float>{expected, expected}));
}

// One row, one column of cost 3: the first step (6.3) gives a reduced cost
// of -3.3 and the value 3, which the cover of cost 3 meets.
TEST(SubGradientLoop, RecognisesOptimalityAndSaysSoOnce) {
  const struct {
    int iterations;
    int optimal;
    const char* output;
  } cases[] = {
      {1, 0, ""},
      {2, 1, "ho raggiunto l'ottimo"},
      {300, 1, "ho raggiunto l'ottimo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iterations);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText("1 1\n3\n1 1\n"));
    ub = -1.0f;

    const RunResult r = RunRoot(c.iterations);

    EXPECT_EQ(r.optimal, c.optimal);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(ub, 3.0f);
    EXPECT_EQ(r.value, c.optimal ? 3.0f : 0.0f);
  }
}

// The only column costs more than the greedy may take: every improving
// evaluation fails, yet the root's run goes on to the next one (the first
// step lifts the multiplier, so the second evaluation improves too).
// However dear the covers, the run finds one and ub takes its cost.
TEST(SubGradientLoop, TakesCoversOfAnyCost) {
  const struct {
    const char* instance;
    float cover_cost;
  } cases[] = {
      {"1 1\n9999999\n1 1\n", 9999999.0f},
      {"2 2\n99999 100000\n1 1\n1 2\n", 199999.0f},
      {"2 3\n2000000000 2000000000 2000000000\n2 1 2\n2 2 3\n", 2000000000.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.instance));

    const RunResult r = RunRoot(300);

    EXPECT_EQ(ub, c.cover_cost);
    EXPECT_TRUE(std::isfinite(r.value));
    EXPECT_LE(r.value, c.cover_cost);
  }
}

// The father's multiplier 3 gives the son the value 3 at once, which its
// first cover meets: one evaluation, no multiplier update, no message.
TEST(NodeSubGradientLoop, ReturnsAfterOneIterationWhenTheFathersMultipliersCloseTheGap) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("1 1\n3\n1 1\n"));
  const Father father({3.0f});
  ub = 123.0f;

  const RunResult r = RunSon(father, 48);

  EXPECT_EQ(r.optimal, 1);
  EXPECT_EQ(r.value, 3.0f);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(Multipliers(), std::vector<float>{3.0f});
  EXPECT_EQ(ub, 123.0f);
  EXPECT_EQ(Delete, 0);
}

// Column 0 (cost 3) covers both rows; column 1, of cost -2000000, covers
// none. With multipliers 2 both columns are in the Lagrangian solution,
// which covers each row once: the squared norm is 0. Its value, -1999997,
// is no improvement on the run's start, so no cover is built and nothing is
// fixed; the step is infinite and every multiplier drops to 0.
TEST(NodeSubGradientLoop, ZeroSquaredNormResetsTheMultipliers) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("2 2\n3 -2000000\n1 1\n1 1\n"));
  const Father father({2.0f, 2.0f});

  const RunResult r = RunSon(father, 1);

  EXPECT_EQ(r.optimal, 0);
  EXPECT_EQ(r.value, -1999997.0f);
  EXPECT_EQ(Multipliers(), (std::vector<float>{0.0f, 0.0f}));
}

// Every evaluation after the first is no improvement. Iterations 2 to 31 are
// 30 of them, so iteration 31 halves the step parameter to 1 and steps from
// 2 to 1 instead of to 0.
TEST(NodeSubGradientLoop, HalvesAlphaAfterThirtyIterationsWithoutImprovement) {
  const struct {
    int iterations;
    float multiplier;
  } cases[] = {{29, 0.0f}, {30, 2.0f}, {31, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iterations);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(kTriangle));
    const Father father({1.0f, 1.0f, 1.0f});

    const RunResult r = RunSon(father, c.iterations);

    EXPECT_EQ(r.optimal, 0);
    EXPECT_EQ(Multipliers(), std::vector<float>(3, c.multiplier));
  }
}

// The ninth halving (iteration 271) brings Alpha below 0.005; iteration 272
// then returns the run's lower bound (3) before moving the multipliers.
TEST(NodeSubGradientLoop, EndsOnceAlphaFallsBelowTheMinimum) {
  std::vector<float> after[4];
  const int iterations[] = {270, 271, 272, 400};
  float value[4] = {};
  for (int i = 0; i < 4; i++) {
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(kTriangle));
    const Father father({1.0f, 1.0f, 1.0f});
    value[i] = RunSon(father, iterations[i]).value;
    after[i] = Multipliers();
  }
  EXPECT_NE(after[0], after[1]);
  EXPECT_EQ(after[1], after[2]);
  EXPECT_EQ(after[1], after[3]);
  EXPECT_EQ(value[3], 3.0f);
}

namespace {

// A random instance as text: each row lists 2 to 1 + `spread` distinct
// columns in ascending order, costs 1 to 20; a small linear congruential
// generator keeps it the same on every platform.
std::string RandomInstance(unsigned seed, int rows, int cols, int spread) {
  unsigned state = seed * 2654435761u + 12345u;
  const auto next = [&state](unsigned bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  std::string text = std::to_string(rows) + " " + std::to_string(cols) + "\n";
  for (int c = 0; c < cols; c++) text += std::to_string(1 + next(20)) + " ";
  text += "\n";
  for (int r = 0; r < rows; r++) {
    std::vector<bool> taken(static_cast<size_t>(cols), false);
    const int count = 2 + static_cast<int>(next(static_cast<unsigned>(spread)));
    for (int k = 0; k < count;) {
      const unsigned col = next(static_cast<unsigned>(cols));
      if (!taken[col]) taken[col] = true, k++;
    }
    text += std::to_string(count);
    for (int c = 0; c < cols; c++) {
      if (taken[static_cast<size_t>(c)]) text += " " + std::to_string(c + 1);
    }
    text += "\n";
  }
  return text;
}

// A son's run as the evaluations taken one by one outside a bounding run
// make it: the same steps, each evaluation starting afresh.
float SonRunOneEvaluationAtATime(const TBrenchStruct& father, int iterations, float alpha) {
  float lower = -999999.0f;
  float upper = std::numeric_limits<float>::infinity();
  int stall = 0;
  Fix = 0.0f;
  Delete = 0;
  for (int i = 0; i < GS.NumActiveCols; i++) {
    GS.RedCost[GS.ActiveCols[i]] = 0.0f;
    GS.IsFixed[GS.ActiveCols[i]] = 0;
  }
  std::copy(father.Penalty, father.Penalty + GS.PenaltyDim, GS.Penalty);
  float penalty_sum = 0.0f;
  for (int j = 0; j < GS.NumActiveRows; j++) {
    GS.RowFixedCovered[GS.ActiveRows[j]] = 0;
    penalty_sum = penalty_sum + GS.Penalty[GS.ActiveRows[j]];
  }
  for (int iteration = 0; iteration < iterations; iteration++) {
    int better = 0;
    if (LagrangeLB(&upper, &lower, penalty_sum, &better) == 0) return LBTMP;
    UpdateSub();
    if (static_cast<double>(alpha) < 0.005) return lower;
    if (better == 1) {
      stall = 0;
      if (lower == upper) return LBTMP;
    } else if (++stall == 30) {
      stall = 0;
      alpha = static_cast<float>(alpha / 2.0);
    }
    float norm = 0.0f;
    for (int j = 0; j < GS.NumActiveRows; j++) {
      norm = norm + GS.SubGrad[GS.ActiveRows[j]] * GS.SubGrad[GS.ActiveRows[j]];
    }
    const float target = upper == std::numeric_limits<float>::infinity() ? 99999.0f : upper;
    UpdateLagrngianPenalties(alpha * (target - lower) / norm, &penalty_sum);
  }
  return LBTMP;
}

// Everything a run leaves in GS, to the bit (floats compared as their bits).
std::vector<unsigned> RunState(float value) {
  std::vector<unsigned> state;
  const auto put = [&state](float x) {
    unsigned bits;
    std::memcpy(&bits, &x, sizeof bits);
    state.push_back(bits);
  };
  const auto put_list = [&state](const int* list, int count) {
    state.push_back(static_cast<unsigned>(count));
    state.insert(state.end(), list, list + count);
  };
  put(value);
  put(LBTMP);
  put(Fix);
  state.push_back(static_cast<unsigned>(Delete));
  for (int r = 0; r < GS.NumRow; r++) put(GS.Penalty[r]), put(GS.SubGrad[r]);
  for (int c = 0; c < GS.NumCol; c++) {
    put(GS.RedCost[c]);
    state.push_back(static_cast<unsigned>(GS.IsFixed[c] * 2 + (GS.IsFixed[c] ? GS.FixedTo[c] : 0)));
  }
  put_list(GS.ActiveRows, GS.NumActiveRows);
  put_list(GS.PosCols, GS.NumPosCols);
  put_list(GS.LagrCols, GS.NumLagrCols);
  put_list(GS.SolCols, GS.NumSolCols);
  return state;
}

}  // namespace

// A run keeps lists, weights and counts from one evaluation to the next;
// none of that may change a bit of what the evaluations taken one by one
// give. Large multipliers from the father (every other run) make the fixing
// take rows out in the middle of the run, which makes it gather its lists
// again.
TEST(NodeSubGradientLoop, GivesWhatTheEvaluationsTakenOneByOneGive) {
  int runs_losing_rows = 0;
  const int kRuns = 120;
  for (int seed = 0; seed < kRuns; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ReleaseGSAtExit release;
    // Every third instance has rows long enough for columns with more than
    // four rows, whose lists the run keeps apart.
    const int rows = 6 + seed % 9;
    const bool dense = seed % 3 == 0;
    ASSERT_TRUE(LoadInstanceText(RandomInstance(static_cast<unsigned>(seed), rows,
                                                dense ? rows + 2 : 3 * rows, dense ? rows : 3)));
    std::vector<float> multipliers(static_cast<size_t>(GS.NumRow));
    const float scale = seed % 2 == 0 ? 500.0f : 1.0f;
    for (int r = 0; r < GS.NumRow; r++) multipliers[r] = scale * static_cast<float>((r * 7 + seed) % 23);
    const Father father(multipliers);
    const std::vector<int> all_rows(GS.ActiveRows, GS.ActiveRows + GS.NumActiveRows);
    const auto start_son = [&] {
      std::copy(all_rows.begin(), all_rows.end(), GS.ActiveRows);
      GS.NumActiveRows = static_cast<int>(all_rows.size());
    };
    const int iterations = 20 + seed % 29;

    start_son();
    BeginCapture();
    const float expected_value = SonRunOneEvaluationAtATime(father.node, iterations, 2.0f);
    const std::string expected_output = EndCapture();
    const std::vector<unsigned> expected = RunState(expected_value);
    runs_losing_rows += GS.NumActiveRows < static_cast<int>(all_rows.size());

    start_son();
    const RunResult run = RunSon(father, iterations);
    EXPECT_EQ(RunState(run.value), expected);
    EXPECT_EQ(run.output, expected_output);
  }
  EXPECT_GT(runs_losing_rows, kRuns / 4);
}
