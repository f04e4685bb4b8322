#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bnb/open_list.h"
#include "bnb/search.h"
#include "bnb/search_node.h"
#include "lagrange/subgradient.h"
#include "problem/problem_record.h"
#include "support/test_support.h"

namespace {

const float kNaN = std::nanf("");
const float kInf = std::numeric_limits<float>::infinity();

// Two rows. Column 0 (cost 3) covers both; columns 1 and 2 (cost 1 each)
// cover row 0 and row 1. Branching on column 0 from zero multipliers: the
// son with value 1 is a leaf of cost and bound 3; the son with value 0
// keeps both rows, costs 0 so far and is bounded at 2.
constexpr const char* kTwoRows = "2 3\n3 1 1\n2 1 2\n2 1 3\n";

// Column 0 (cost 1) is row 0's only candidate; columns 1 and 2 cover row 1.
// Branching on column 0, the son with value 0 cannot cover row 0. With
// column 2's cost made -4, the son with value 1 costs 1 but is bounded at
// 1 - 4 = -3; with column 0's cost made infinite and column 2's minus
// infinity, it costs infinity and is bounded at NaN.
constexpr const char* kBoundBelowCost = "2 3\n1 1 1\n1 1\n2 2 3\n";

// Row 0 lists column 0 twice, so its counter of 2 survives column 0's 0
// decision although no candidate is left: that son is dropped by its
// bounding, which finds no cover. Column 0 (cost 3) covers both rows,
// column 1 (cost 1) row 1.
constexpr const char* kNoCoverAtBounding = "2 2\n3 1\n2 1 1\n2 1 2\n";

// Found by experiment: the root's run ends with ub 126, its greedy cover,
// without proving it; the search meets a leaf of cost and bound 126 before
// it finds the optimum, 125. A search that stopped at a leaf whose bound
// equals ub, or that never lowered ub, would answer 126.
constexpr const char* kLeafAtRootBound =
    "9 18\n"
    "48 39 12 60 40 55 43 55 36 88 30 48 24 99 17 51 24 93\n"
    "2 9 15\n2 9 11\n3 8 13 16\n2 9 17\n2 8 9\n2 8 12\n4 4 11 12 17\n4 2 5 7 15\n3 2 12 15\n";

std::string Progress(float upper_bound, float partial_value, float lower_bound) {
  char text[200];
  std::snprintf(text, sizeof text, "\nUpper bound=%f\nfiglio->PartialValue=%f\nLower bound=%f",
                static_cast<double>(upper_bound), static_cast<double>(partial_value),
                static_cast<double>(lower_bound));
  return text;
}

// The text with "-nan" printed as "nan": the sign of a NaN depends on how
// it was made.
std::string WithoutNaNSign(std::string text) {
  for (size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
    text.erase(at, 1);
  }
  return text;
}

// A root as the batch leaves it after bounding, but with every multiplier
// and reduced cost 0.
TBrenchStruct* ZeroRoot() {
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  for (int c = 0; c < GS.NumCol; c++) root->RedCost[c] = 0.0f;
  for (int r = 0; r < GS.NumRow; r++) root->Penalty[r] = 0.0f;
  return root;
}

void FreeList(TBrenchStruct** tree) {
  while (*tree != nullptr) {
    TBrenchStruct* node = nullptr;
    RootExtract(tree, &node);
    DeleteNode(&node);
  }
}

// The cheapest cover of the instance in GS (at most 16 rows): the least
// cost of reaching each set of covered rows, one column at a time.
float CheapestCover() {
  std::vector<unsigned> rows_of(GS.NumCol, 0u);
  for (int r = 0; r < GS.NumRow; r++) {
    for (int c = 0; c < GS.NumCol; c++) {
      if (GS.Matrix[r][c] == 1) rows_of[c] |= 1u << r;
    }
  }
  const unsigned all = (1u << GS.NumRow) - 1u;
  std::vector<float> cheapest(all + 1u, kInf);
  cheapest[0] = 0.0f;
  for (unsigned covered = 0; covered <= all; covered++) {
    for (int c = 0; c < GS.NumCol; c++) {
      float& next = cheapest[covered | rows_of[c]];
      next = std::min(next, cheapest[covered] + GS.Cost[c]);
    }
  }
  return cheapest[all];
}

struct Solved {
  TBrenchStruct* best;  // the caller's to free
  float root_ub;
  int root_optimal;
  std::string output;
};

// Solves the instance in GS as the batch does: bounds the root with 300
// iterations, keeps its reduced costs and multipliers, and searches unless
// the root's run proved its cover optimal.
Solved Solve() {
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TBrenchStruct* last = root;
  Solved solved{nullptr, 0.0f, 0, ""};
  int max_length = 0;
  BeginCapture();
  root->LowerBound = SubGradientLoop(root, 300, 2.0f, &solved.root_optimal);
  std::memcpy(root->RedCost, GS.RedCost, sizeof(float) * GS.RedCostDim);
  std::memcpy(root->Penalty, GS.Penalty, sizeof(float) * GS.PenaltyDim);
  solved.root_ub = ub;
  if (solved.root_optimal == 0) {
    Search(&root, &solved.best, &last, &max_length);
  } else {
    solved.best = root;
    solved.best->PartialValue = ub;
  }
  solved.output = EndCapture();
  return solved;
}

}  // namespace

// The branching column is the free column of smallest reduced cost below
// 100000000, the lowest on ties; without one it is 0, free or not.
TEST(getCol, PicksTheFreeColumnOfSmallestReducedCost) {
  const struct {
    std::vector<float> reduced;
    std::vector<int> fixed;
    int column;
  } cases[] = {
      {{3, 1, 2, 1}, {0, 0, 0, 0}, 1},             // a tie: the lower column
      {{3, 1, 2, 1}, {0, 1, 0, 0}, 3},             // decided columns never branch
      {{-2, 5, -7, -7}, {0, 0, 0, 0}, 2},
      {{kNaN, 4, kNaN, 6}, {0, 0, 0, 0}, 1},       // a NaN never qualifies
      {{1e8f, 1e8f, kInf, 2e8f}, {0, 0, 0, 0}, 0},  // none below 100000000
      {{1e8f, 1e8f, 99999992.0f, 1e8f}, {0, 0, 0, 0}, 2},
      {{1, 9, 9, 9}, {1, 1, 1, 1}, 0},             // none free: 0, although decided
      {{kNaN, kNaN, kNaN, kNaN}, {1, 0, 0, 0}, 0},
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("1 4\n1 1 1 1\n4 1 2 3 4\n"));
  TBrenchStruct* node = ZeroRoot();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expecting column " << c.column);
    std::vector<float> reduced = c.reduced;
    std::vector<int> fixed = c.fixed;
    std::memcpy(node->RedCost, reduced.data(), sizeof(float) * 4);
    std::memcpy(node->ColFixed, fixed.data(), sizeof(int) * 4);

    EXPECT_EQ(getCol(node), c.column);
    EXPECT_EQ(findCol(reduced.data(), fixed.data(), 4), c.column);
  }
  DeleteNode(&node);
  // findCol looks at no entry from NumCol on.
  float reduced[] = {5.0f, 4.0f, 1.0f};
  int fixed[] = {0, 0, 0};
  EXPECT_EQ(findCol(reduced, fixed, 2), 1);
}

// A strictly cheaper leaf (or the first) becomes the incumbent and lowers
// ub to its cost when that is below; any other leaf is freed and the
// incumbent, found first, stays. The sanitizer build checks that every
// node set aside is freed exactly once.
TEST(Elabora_foglia, KeepsTheCheapestLeafAndLowersUbToIt) {
  const float none = -1.0f;  // no incumbent yet
  const struct {
    const char* what;
    float incumbent, leaf, ub_before;
    bool leaf_taken;
    float ub_after;
  } cases[] = {
      {"first leaf below ub", none, 7.0f, 9.0f, true, 7.0f},
      {"first leaf equal to ub", none, 9.0f, 9.0f, true, 9.0f},
      {"first leaf above ub", none, 10.0f, 9.0f, true, 9.0f},
      {"first leaf NaN", none, kNaN, 9.0f, true, 9.0f},
      {"cheaper leaf", 7.0f, 5.0f, 7.0f, true, 5.0f},
      {"cheaper leaf above ub", 7.0f, 5.0f, 4.0f, true, 4.0f},
      {"equal leaf", 7.0f, 7.0f, 7.0f, false, 7.0f},
      {"dearer leaf", 7.0f, 8.0f, 7.0f, false, 7.0f},
      {"NaN leaf", 7.0f, kNaN, 7.0f, false, 7.0f},
      {"NaN incumbent", kNaN, 5.0f, 9.0f, false, 9.0f},
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTwoRows));
  TBrenchStruct* root = ZeroRoot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBrenchStruct* best = nullptr;
    if (!(c.incumbent == none)) {
      best = AllocSon(root, 1, 0);
      best->PartialValue = c.incumbent;
    }
    TBrenchStruct* const incumbent = best;
    TBrenchStruct* leaf = AllocSon(root, 1, 1);
    leaf->PartialValue = c.leaf;
    TBrenchStruct* const offered = leaf;
    float upper_bound = c.ub_before;
    ub = 1000.0f;  // the argument is the bound that moves, not the global

    Elabora_foglia(root, &leaf, &best, &upper_bound);

    EXPECT_EQ(upper_bound, c.ub_after);
    EXPECT_EQ(ub, 1000.0f);
    if (c.leaf_taken) {
      EXPECT_EQ(best, offered);
      EXPECT_EQ(leaf, nullptr);
    } else {
      EXPECT_EQ(best, incumbent);
      EXPECT_EQ(leaf, offered);  // freed; the handle keeps its value
    }
    if (best != nullptr) DeleteNode(&best);
  }
  DeleteNode(&root);
}

// What becomes of each son of one expansion: the bound and cost of both,
// against ub, decide whether it is pruned, becomes the incumbent or is
// filed; a son that the derivation rejects or whose bounding finds no cover
// prints no progress and is not counted.
TEST(MakeSon, PrunesOffersOrFilesEachSon) {
  enum Fate { kIncumbent, kOpen, kPruned, kRejected, kNoCover };
  struct Son {
    Fate fate;
    float partial_value, lower_bound;  // for the progress lines
  };
  const float below_three = std::nextafter(3.0f, 0.0f);
  const float below_two = std::nextafter(2.0f, 0.0f);
  const struct {
    const char* what;
    const char* instance;
    std::vector<std::pair<int, float>> costs;  // replaced first: column, new cost
    int root_level;
    float ub_before;
    Son one, zero;
    float ub_after;
  } cases[] = {
      {"first leaf lowers ub", kTwoRows, {}, 1, kInf,
       {kIncumbent, 3, 3}, {kOpen, 0, 2}, 3},
      {"leaf bound equal to ub", kTwoRows, {}, 1, 3,
       {kIncumbent, 3, 3}, {kOpen, 0, 2}, 3},
      {"leaf bound above ub", kTwoRows, {}, 1, below_three,
       {kPruned, 3, 3}, {kOpen, 0, 2}, below_three},
      {"open bound equal to ub", kTwoRows, {}, 1, 2,
       {kPruned, 3, 3}, {kOpen, 0, 2}, 2},
      {"both bounds above ub", kTwoRows, {}, 1, below_two,
       {kPruned, 3, 3}, {kPruned, 0, 2}, below_two},
      {"ub NaN", kTwoRows, {}, 1, kNaN,
       {kPruned, 3, 3}, {kPruned, 0, 2}, kNaN},
      {"cost and bound NaN", kTwoRows, {{0, kNaN}}, 1, kInf,
       {kPruned, kNaN, kNaN}, {kOpen, 0, 2}, kInf},
      // A cost of infinity bounded by minus infinity.
      {"bound NaN, cost not above ub", kBoundBelowCost, {{0, kInf}, {2, -kInf}}, 1, kInf,
       {kPruned, kInf, kNaN}, {kRejected, 0, 0}, kInf},
      {"sons at depth NumCol + 1", kTwoRows, {}, 3, kInf,
       {kIncumbent, 3, 3}, {kOpen, 0, 2}, 3},
      {"sons at depth NumCol + 2", kTwoRows, {}, 4, kInf,
       {kPruned, 3, 3}, {kPruned, 0, 2}, kInf},
      {"cost above ub, bound not", kBoundBelowCost, {{2, -4}}, 1, 0,
       {kPruned, 1, -3}, {kRejected, 0, 0}, 0},
      {"cost equal to ub", kBoundBelowCost, {{2, -4}}, 1, 1,
       {kOpen, 1, -3}, {kRejected, 0, 0}, 1},
      {"no cover at bounding", kNoCoverAtBounding, {}, 1, kInf,
       {kIncumbent, 3, 3}, {kNoCover, 0, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.instance));
    for (const auto& [col, cost] : c.costs) GS.Cost[col] = cost;
    TBrenchStruct* root = ZeroRoot();
    root->Level = c.root_level;
    TBrenchStruct* tree = nullptr;
    TBrenchStruct* best = nullptr;
    TBrenchStruct* last = root;
    int max_length = 0;
    ub = c.ub_before;
    const int counted_before = nodicreati;

    BeginCapture();
    const int go_on = MakeSon(&tree, root, &best, &last, &max_length, 0);
    const std::string output = EndCapture();

    EXPECT_EQ(go_on, 1);
    std::string expected;
    int counted = 0;
    float shown_ub = c.ub_before;
    std::vector<float> filed;  // bounds of the sons on the list
    float incumbent = -1.0f;
    for (const Son& son : {c.one, c.zero}) {
      if (son.fate == kRejected) {
        expected += "elimino nodo non ammmissibile sono in gnerate cols";
      } else if (son.fate == kNoCover) {
        expected += "errore  in lagrange lb";
      } else {
        expected += Progress(shown_ub, son.partial_value, son.lower_bound);
        counted++;
      }
      if (son.fate == kIncumbent) {
        incumbent = son.partial_value;
        shown_ub = std::min(shown_ub, son.partial_value);
      }
      if (son.fate == kOpen) filed.push_back(son.lower_bound);
    }
    EXPECT_EQ(WithoutNaNSign(output), WithoutNaNSign(expected));
    EXPECT_EQ(nodicreati - counted_before, counted);
    if (std::isnan(c.ub_after)) {
      EXPECT_TRUE(std::isnan(ub));
    } else {
      EXPECT_EQ(ub, c.ub_after);
    }
    std::vector<float> bounds;
    for (TBrenchStruct* node = tree; node != nullptr; node = node->next) {
      bounds.push_back(node->LowerBound);
    }
    EXPECT_EQ(bounds, filed);
    EXPECT_EQ(max_length, static_cast<int>(filed.size()));
    if (incumbent >= 0.0f) {
      ASSERT_NE(best, nullptr);
      EXPECT_EQ(best->PartialValue, incumbent);
      EXPECT_EQ(best->Level, c.root_level + 1);
      DeleteNode(&best);
    } else {
      EXPECT_EQ(best, nullptr);
    }
    FreeList(&tree);
    DeleteNode(&root);
  }
}

// The son filed takes its place by bound among the nodes already open, and
// the longest length is raised only when the list grows past it.
TEST(MakeSon, FilesTheOpenSonInOrderAndRaisesOnlyTheLongestLength) {
  const struct {
    std::vector<float> open_bounds;  // nodes on the list before
    int max_before, max_after;
    std::vector<float> after;
  } cases[] = {
      {{}, 0, 1, {2}},
      {{}, 5, 5, {2}},
      {{9, 1}, 0, 3, {9, 2, 1}},
      {{9, 1}, 3, 3, {9, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open_bounds.size() << " open, longest "
                                    << c.max_before);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(kTwoRows));
    TBrenchStruct* root = ZeroRoot();
    TBrenchStruct* tree = nullptr;
    for (float bound : c.open_bounds) {
      TBrenchStruct* node = AllocSon(root, 1, 1);
      node->LowerBound = bound;
      Insert_best_first(&node, &tree);
    }
    TBrenchStruct* best = nullptr;
    int max_length = c.max_before;
    ub = kInf;

    BeginCapture();
    MakeSon(&tree, root, &best, &root, &max_length, 0);
    EndCapture();

    EXPECT_EQ(max_length, c.max_after);
    std::vector<float> bounds;
    for (TBrenchStruct* node = tree; node != nullptr; node = node->next) {
      bounds.push_back(node->LowerBound);
    }
    EXPECT_EQ(bounds, c.after);
    ASSERT_NE(best, nullptr);
    DeleteNode(&best);
    FreeList(&tree);
    DeleteNode(&root);
  }
}

TEST(Search, OnAnEmptyListDoesNothing) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTwoRows));
  TBrenchStruct* tree = nullptr;
  TBrenchStruct* best = nullptr;
  TBrenchStruct* last = nullptr;
  int max_length = 4;
  ub = 5.0f;
  const int counted_before = nodicreati;

  BeginCapture();
  Search(&tree, &best, &last, &max_length);
  EXPECT_EQ(EndCapture(), "");

  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(best, nullptr);
  EXPECT_EQ(max_length, 4);
  EXPECT_EQ(ub, 5.0f);
  EXPECT_EQ(nodicreati, counted_before);
}

// A leaf whose bound equals the root's ub does not end the search: it
// becomes the incumbent, and the search goes on to a cheaper leaf, which
// lowers ub.
TEST(Search, GoesOnPastALeafAtTheRootBoundToTheOptimum) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kLeafAtRootBound));
  ASSERT_EQ(CheapestCover(), 125.0f);

  Solved solved = Solve();

  ASSERT_EQ(solved.root_optimal, 0);
  EXPECT_EQ(solved.root_ub, 126.0f);
  const std::string leaf_at_root_bound = Progress(126.0f, 126.0f, 126.0f);
  const size_t leaf = solved.output.find(leaf_at_root_bound);
  ASSERT_NE(leaf, std::string::npos) << solved.output;
  EXPECT_NE(solved.output.find("\nUpper bound=", leaf + leaf_at_root_bound.size()),
            std::string::npos)
      << "no son was bounded after the leaf of cost 126";
  ASSERT_NE(solved.best, nullptr);
  EXPECT_EQ(solved.best->PartialValue, 125.0f);
  EXPECT_EQ(CoverCost(solved.best), 125.0f);
  EXPECT_EQ(ub, 125.0f);
  DeleteNode(&solved.best);
}

// Small random instances (written by a generator of random costs 1..100 and
// rows of 1..5 random columns) whose root run does not prove its cover
// optimal, so that the search has to settle them.
TEST(Search, FindsTheCheapestCoverOfSmallRandomInstances) {
  const struct {
    const char* instance;
    float optimum;
  } cases[] = {
      {"8 14\n8 12 11 47 22 95 86 40 33 78 28 78 5 75\n"
       "2 7 11\n4 6 9 12 13\n5 1 5 8 9 11\n3 6 7 8\n4 3 9 13 14\n2 1 4\n2 3 6\n2 9 14\n",
       120},
      {"8 18\n74 22 81 30 36 62 84 69 68 24 84 79 65 42 88 68 62 57\n"
       "3 3 10 14\n3 2 16 17\n5 9 11 13 14 17\n2 2 4\n3 3 7 10\n3 4 8 11\n5 1 6 9 11 18\n"
       "3 13 17 18\n",
       173},
      {"10 16\n8 12 11 47 22 95 86 40 33 78 28 78 5 75 88 21\n"
       "4 9 12 13 16\n3 5 9 15\n1 1\n3 6 15 16\n4 3 9 14 15\n5 1 3 4 6 15\n3 3 6 9\n"
       "5 3 9 11 12 15\n4 9 12 13 14\n3 6 12 14\n",
       136},
      {"10 16\n30 48 49 17 25 91 6 11 18 32 65 27 52 83 4 59\n"
       "4 7 8 10 15\n2 2 13\n4 1 8 12 13\n3 7 8 14\n1 9\n1 3\n4 1 2 11 13\n3 2 8 12\n"
       "4 3 7 10 13\n5 1 3 8 9 12\n",
       126},
      {"10 18\n84 62 90 36 37 26 10 9 33 70 43 33 48 52 24 32 31 63\n"
       "1 3\n5 2 8 11 14 18\n3 1 9 16\n2 8 11\n5 4 5 13 16 18\n1 17\n1 6\n4 2 3 5 9\n1 15\n"
       "2 12 14\n",
       245},
      {"10 20\n74 5 55 62 74 2 27 60 63 36 84 21 5 67 63 42 10 32 96 47\n"
       "1 14\n2 12 20\n4 9 10 14 15\n2 10 12\n2 8 15\n4 1 2 13 20\n2 5 7\n3 8 12 18\n"
       "3 14 15 18\n4 3 11 17 19\n",
       190},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.instance));
    ASSERT_EQ(CheapestCover(), c.optimum);

    Solved solved = Solve();

    ASSERT_EQ(solved.root_optimal, 0);
    ASSERT_NE(solved.best, nullptr);
    EXPECT_EQ(solved.best->PartialValue, c.optimum);
    EXPECT_EQ(CoverCost(solved.best), c.optimum);
    EXPECT_EQ(ub, c.optimum);
    DeleteNode(&solved.best);
  }
}

// The level, the cost, then every decided column as stored, those decided
// to 0 too, each followed by a tab.
TEST(Sol_disp, ShowsLevelCostAndEveryDecidedColumn) {
  const struct {
    int level;
    float partial_value;
    std::vector<int> decided;
    const char* shown;
  } cases[] = {
      {1, 0.0f, {},
       "\nIl livello e' 1 \nIl costo della soluzione e' 0.000000 \n\n Combination vale:\n"},
      {3, 2.5f, {1, 2, 0},
       "\nIl livello e' 3 \nIl costo della soluzione e' 2.500000 \n\n Combination vale:\n"
       "1\t2\t0\t"},
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTwoRows));
  TBrenchStruct* node = ZeroRoot();
  for (const auto& c : cases) {
    node->Level = c.level;
    node->PartialValue = c.partial_value;
    for (size_t i = 0; i < c.decided.size(); i++) {
      node->Combination[i] = c.decided[i];
      node->ColValue[c.decided[i]] = i == 1 ? 1 : 0;
    }
    node->NumCombination = static_cast<int>(c.decided.size());

    BeginCapture();
    Sol_disp(node, 99);
    EXPECT_EQ(EndCapture(), c.shown);
  }
  DeleteNode(&node);
}
