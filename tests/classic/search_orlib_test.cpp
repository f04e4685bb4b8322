/*
 * Runs the batch's whole search on benchmark instances with known optima, one parameterized test
 * per instance. Each test reads its file into the global GS, solves it, and compares the reported
 * cost and the global ub with the optimum. It then recounts the cover from GS's own costs and
 * column lists, so GS must stay loaded until the last check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "classic/batch.h"
#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "classic/search.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

struct KnownInstance {
  const char* file;
  float optimum;  // proven optimal cover cost
};

// Names the instance in test names and messages.
void PrintTo(const KnownInstance& instance, std::ostream* os) { *os << instance.file; }

class SearchOrlib : public testing::TestWithParam<KnownInstance> {};

}  // namespace

// The search settles OR-Library instances of set 4 at their proven optima,
// reporting a cover of that cost.
// Its progress (three lines a son) is captured, not shown.
TEST_P(SearchOrlib, SolvesToTheProvenOptimum) {
  const KnownInstance& instance = GetParam();
  const std::string path = OrlibPath(instance.file);
  // Skips this instance alone; the others still run if their files are present.
  if (path.empty()) GTEST_SKIP() << instance.file << " is absent";
  BeginCapture();
  const int read = Leggi(path.c_str());
  EndCapture();
  ASSERT_EQ(read, 1);
  // Declared after the assertion, so a failed read returns before this guard exists.
  ReleaseGSAtExit release;

  const BatchSolution solution = SolveAsTheBatch();

  ASSERT_TRUE(solution.found);
  EXPECT_EQ(solution.cost, instance.optimum);
  EXPECT_EQ(ub, instance.optimum);
  std::vector<bool> covered(GS.NumRow, false);
  float cost = 0.0f;
  for (int col : solution.cols) {
    cost += GS.Cost[col];
    // Overlapping columns may mark a row twice without harm.
    for (int j = 0; j < GS.ColNumOnes[col]; j++) covered[GS.ColRows[col][j]] = true;
  }
  // Whole-number costs of this size add up exactly in a float, so no tolerance is needed.
  EXPECT_EQ(cost, instance.optimum);
  EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << "a row is left uncovered";
}

INSTANTIATE_TEST_SUITE_P(SetFour, SearchOrlib,
                         testing::Values(KnownInstance{"scp41.txt", 429.0f},
                                         KnownInstance{"scp42.txt", 512.0f},
                                         KnownInstance{"scp43.txt", 516.0f},
                                         KnownInstance{"scp44.txt", 494.0f},
                                         KnownInstance{"scp45.txt", 512.0f}),
                         [](const testing::TestParamInfo<KnownInstance>& info) {
                           // Test names cannot contain a dot: scp41.txt becomes scp41.
                           return std::string(info.param.file).substr(0, 5);
                         });
