/*
 * Runs the branch and bound on whole OR-Library files and compares the cover it ends with against
 * a known optimum. Each case loads its file into GS, bounds the root with the subgradient loop,
 * then hands the root to Search as a list of one node. The result is read back from the best node
 * and from the global ub.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bnb/search.h"
#include "bnb/search_node.h"
#include "lagrange/subgradient.h"
#include "problem/instance_reader.h"
#include "problem/problem_record.h"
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

// The search settles OR-Library instances of set 4 at their proven optima.
// Its progress (three lines a son) is captured, not shown.
TEST_P(SearchOrlib, SolvesToTheProvenOptimum) {
  const KnownInstance& instance = GetParam();
  const std::string path = OrlibPath(instance.file);
  if (path.empty()) GTEST_SKIP() << instance.file << " is absent";
  BeginCapture();
  const int read = Leggi(path.c_str());
  EndCapture();
  ASSERT_EQ(read, 1);
  ReleaseGSAtExit release;
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TBrenchStruct* last = root;
  TBrenchStruct* best = nullptr;
  int max_length = 0;
  int optimal = 0;

  BeginCapture();
  root->LowerBound = SubGradientLoop(root, 300, 2.0f, &optimal);
  // The branching column is picked from the node's own RedCost, so the root needs its copy before
  // Search runs.
  std::memcpy(root->RedCost, GS.RedCost, sizeof(float) * GS.RedCostDim);
  std::memcpy(root->Penalty, GS.Penalty, sizeof(float) * GS.PenaltyDim);
  if (optimal == 0) Search(&root, &best, &last, &max_length);
  EndCapture();

  // A proof at the root would skip Search and leave best null.
  EXPECT_EQ(optimal, 0) << "the root's run proved its cover: nothing was searched";
  EXPECT_EQ(root, nullptr);
  ASSERT_NE(best, nullptr);
  // Whole numbers this small are exact in a float, so equality needs no tolerance.
  EXPECT_EQ(best->PartialValue, instance.optimum);
  EXPECT_EQ(CoverCost(best), instance.optimum);
  EXPECT_EQ(ub, instance.optimum);
  DeleteNode(&best);
  if (root != nullptr) DeleteNode(&root);
}

INSTANTIATE_TEST_SUITE_P(SetFour, SearchOrlib,
                         testing::Values(KnownInstance{"scp41.txt", 429.0f},
                                         KnownInstance{"scp42.txt", 512.0f},
                                         KnownInstance{"scp43.txt", 516.0f},
                                         KnownInstance{"scp45.txt", 512.0f}),
                         [](const testing::TestParamInfo<KnownInstance>& info) {
                           // Test names allow no dot, so "scp41.txt" becomes "scp41".
                           return std::string(info.param.file).substr(0, 5);
                         });
