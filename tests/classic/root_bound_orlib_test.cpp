#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

struct KnownInstance {
  const char* file;
  float optimum;  // proven optimal cover cost
};

// Float rounding of a Lagrangian value near 500: a few units in the last place.
constexpr float kRoundingSlack = 0.001f;

}  // namespace

// The root's run on the first five OR-Library instances of set 4: its cover
// is never cheaper than the optimum. Its value bounds what is left once the
// run has fixed columns against its own cover, so either that cover is
// optimal or the value is not above the optimum.
TEST(RootBoundOrlib, BoundsEncloseTheProvenOptimum) {
  const KnownInstance instances[] = {
      {"scp41.txt", 429.0f}, {"scp42.txt", 512.0f}, {"scp43.txt", 516.0f},
      {"scp44.txt", 494.0f}, {"scp45.txt", 512.0f},
  };
  if (OrlibPath("scp41.txt").empty()) GTEST_SKIP() << "the OR-Library folder is absent";
  for (const KnownInstance& instance : instances) {
    SCOPED_TRACE(instance.file);
    const std::string path = OrlibPath(instance.file);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(Leggi(path.c_str()), 1);
    ReleaseGSAtExit release;
    TBrenchStruct* root = nullptr;
    Init_BrenchStruct(GS.NumCol, &root);

    int optimal = -1;
    BeginCapture();
    const float lower_bound = SubGradientLoop(root, 300, 2.0f, &optimal);
    EndCapture();
    DeleteNode(&root);

    std::printf("%s: lower bound %.6f, ub %.1f, optimal at the root: %d\n", instance.file,
                static_cast<double>(lower_bound), static_cast<double>(ub), optimal);
    EXPECT_GE(ub, instance.optimum);
    if (ub != instance.optimum) {
      EXPECT_LE(lower_bound, instance.optimum + kRoundingSlack);
    }
    if (optimal == 1) {
      EXPECT_EQ(ub, instance.optimum);
    }
  }
}
