#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "classic/batch.h"
#include "classic/open_list.h"
#include "classic/problem_record.h"
#include "classic/search.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "support/batch_support.h"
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

// The columns' cost when they cover every row of GS, summed in integers;
// -1 when they leave a row uncovered.
long long IncumbentCoverCost(const std::vector<int>& cols) {
  std::vector<bool> covered(GS.NumRow, false);
  long long cost = 0;
  for (int col : cols) {
    cost += static_cast<long long>(GS.Cost[col]);
    for (int j = 0; j < GS.ColNumOnes[col]; j++) covered[GS.ColRows[col][j]] = true;
  }
  for (int r = 0; r < GS.NumRow; r++) {
    if (!covered[r]) return -1;
  }
  return cost;
}

// The incumbent, freed when it goes out of scope.
struct Incumbent {
  TIncumbent best;
  Incumbent() { InitIncumbent(&best); }
  Incumbent(const Incumbent&) = delete;
  Incumbent& operator=(const Incumbent&) = delete;
  ~Incumbent() { FreeIncumbent(&best); }
};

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

// A leaf strictly cheaper than ub becomes the incumbent (its columns
// decided to 1, its level) and lowers ub to its cost; any other leaf leaves
// both alone. The leaf is freed either way: the sanitizer build checks it.
TEST(Elabora_foglia, KeepsALeafCheaperThanUbAndFreesEveryLeaf) {
  const struct {
    const char* what;
    float leaf, ub_before;
    bool taken;
  } cases[] = {
      {"below ub", 3.0f, 9.0f, true},
      {"equal to ub", 3.0f, 3.0f, false},
      {"above ub", 3.0f, 2.0f, false},
      {"ub NaN", 3.0f, kNaN, false},
      {"leaf NaN", kNaN, 9.0f, false},
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTwoRows));
  TBrenchStruct* root = ZeroRoot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Incumbent incumbent;
    TBrenchStruct* leaf = AllocSon(root, 1, 0);
    leaf->Combination[leaf->NumCombination++] = 0;  // column 0 decided to 1
    leaf->ColFixed[0] = 1;
    leaf->PartialValue = c.leaf;
    float upper_bound = c.ub_before;
    ub = 1000.0f;  // the argument is the bound that moves, not the global

    Elabora_foglia(root, &leaf, &incumbent.best, &upper_bound);

    EXPECT_EQ(ub, 1000.0f);
    EXPECT_EQ(incumbent.best.Found, c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(upper_bound, c.leaf);
      EXPECT_EQ(incumbent.best.Cost, c.leaf);
      EXPECT_EQ(incumbent.best.Level, 2);
      EXPECT_EQ(std::vector<int>(incumbent.best.Cols, incumbent.best.Cols + incumbent.best.NumCols),
                std::vector<int>{0});
    } else {
      EXPECT_TRUE(upper_bound == c.ub_before || (std::isnan(upper_bound) && std::isnan(c.ub_before)));
    }
  }
  DeleteNode(&root);
}

// What becomes of each son of one expansion. The cover that a son's run
// kept, with the son's columns decided to 1, is offered first: it becomes
// the incumbent when strictly cheaper than ub, which falls with it, even
// when the son is then pruned or dropped. Then the son's bound and cost,
// against the new ub, decide whether it is pruned, a leaf or filed. A son
// that the derivation rejects or whose bounding finds no cover prints no
// progress and is not counted.
TEST(MakeSon, OffersTheRunCoverThenPrunesOrFilesEachSon) {
  enum Fate { kLeaf, kOpen, kPruned, kRejected, kNoCover };
  struct Son {
    Fate fate;
    float shown_ub, partial_value, lower_bound;  // for the progress lines
  };
  const float below_three = std::nextafter(3.0f, 0.0f);
  const float below_two = std::nextafter(2.0f, 0.0f);
  const float none = -1000.0f;  // no incumbent
  // kTwoRows, branching on column 0: the son with value 1 is a leaf whose
  // run keeps the empty cover (cost 3 with column 0); the son with value 0
  // keeps columns 1 and 2, whose run finds the cover {1, 2} of cost 2.
  const struct {
    const char* what;
    const char* instance;
    std::vector<std::pair<int, float>> costs;  // replaced first: column, new cost
    int root_level;
    float ub_before;
    Son one, zero;
    float ub_after;
    float incumbent;  // its cost, or `none`
    std::vector<int> incumbent_cols;
  } cases[] = {
      {"both runs' covers kept in turn", kTwoRows, {}, 1, kInf,
       {kLeaf, 3, 3, 3}, {kOpen, 2, 0, 2}, 2, 2, {1, 2}},
      {"a cover equal to ub is not kept", kTwoRows, {}, 1, 3,
       {kLeaf, 3, 3, 3}, {kOpen, 2, 0, 2}, 2, 2, {1, 2}},
      {"leaf bound above ub", kTwoRows, {}, 1, below_three,
       {kPruned, below_three, 3, 3}, {kOpen, 2, 0, 2}, 2, 2, {1, 2}},
      {"open bound equal to ub", kTwoRows, {}, 1, 2,
       {kPruned, 2, 3, 3}, {kOpen, 2, 0, 2}, 2, none, {}},
      {"both bounds above ub", kTwoRows, {}, 1, below_two,
       {kPruned, below_two, 3, 3}, {kPruned, below_two, 0, 2}, below_two, none, {}},
      {"ub NaN", kTwoRows, {}, 1, kNaN,
       {kPruned, kNaN, 3, 3}, {kPruned, kNaN, 0, 2}, kNaN, none, {}},
      {"cost and bound NaN", kTwoRows, {{0, kNaN}}, 1, kInf,
       {kPruned, kInf, kNaN, kNaN}, {kOpen, 2, 0, 2}, 2, 2, {1, 2}},
      // A cost of infinity bounded by minus infinity: no evaluation improves
      // on the run's start, so the run keeps no cover.
      {"bound NaN, no cover kept", kBoundBelowCost, {{0, kInf}, {2, -kInf}}, 1, kInf,
       {kPruned, kInf, kInf, kNaN}, {kRejected, 0, 0, 0}, kInf, none, {}},
      {"sons at depth NumCol + 1", kTwoRows, {}, 3, kInf,
       {kLeaf, 3, 3, 3}, {kOpen, 2, 0, 2}, 2, 2, {1, 2}},
      // Pruned by depth, but their covers are kept first.
      {"sons at depth NumCol + 2", kTwoRows, {}, 4, kInf,
       {kPruned, 3, 3, 3}, {kPruned, 2, 0, 2}, 2, 2, {1, 2}},
      // Column 2 costs -4: the son with value 1 costs 1 and its run's cover
      // {0, 2} costs -3, which ub falls to; its cost is then above ub.
      {"cost above the new ub", kBoundBelowCost, {{2, -4}}, 1, 0,
       {kPruned, -3, 1, -3}, {kRejected, 0, 0, 0}, -3, -3, {0, 2}},
      {"the leaf's run keeps its cover, the other son has none", kNoCoverAtBounding, {}, 1, kInf,
       {kLeaf, 3, 3, 3}, {kNoCover, 0, 0, 0}, 3, 3, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.instance));
    for (const auto& [col, cost] : c.costs) GS.Cost[col] = cost;
    TBrenchStruct* root = ZeroRoot();
    root->Level = c.root_level;
    TBrenchStruct* tree = nullptr;
    Incumbent incumbent;
    TBrenchStruct* last = root;
    int max_length = 0;
    ub = c.ub_before;
    const int counted_before = nodicreati;

    BeginCapture();
    const int go_on = MakeSon(&tree, root, &incumbent.best, &last, &max_length, 0);
    const std::string output = EndCapture();

    EXPECT_EQ(go_on, 1);
    std::string expected;
    int counted = 0;
    std::vector<float> filed;  // bounds of the sons on the list
    for (const Son& son : {c.one, c.zero}) {
      if (son.fate == kRejected) {
        expected += "elimino nodo non ammmissibile sono in gnerate cols";
      } else if (son.fate == kNoCover) {
        expected += "errore  in lagrange lb";
      } else {
        expected += Progress(son.shown_ub, son.partial_value, son.lower_bound);
        counted++;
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
    if (c.incumbent == none) {
      EXPECT_EQ(incumbent.best.Found, 0);
    } else {
      ASSERT_EQ(incumbent.best.Found, 1);
      EXPECT_EQ(incumbent.best.Cost, c.incumbent);
      EXPECT_EQ(incumbent.best.Level, c.root_level + 1);
      EXPECT_EQ(std::vector<int>(incumbent.best.Cols, incumbent.best.Cols + incumbent.best.NumCols),
                c.incumbent_cols);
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
    Incumbent incumbent;
    int max_length = c.max_before;
    ub = kInf;

    BeginCapture();
    MakeSon(&tree, root, &incumbent.best, &root, &max_length, 0);
    EndCapture();

    EXPECT_EQ(max_length, c.max_after);
    std::vector<float> bounds;
    for (TBrenchStruct* node = tree; node != nullptr; node = node->next) {
      bounds.push_back(node->LowerBound);
    }
    EXPECT_EQ(bounds, c.after);
    EXPECT_EQ(incumbent.best.Found, 1);
    FreeList(&tree);
    DeleteNode(&root);
  }
}

TEST(Search, OnAnEmptyListDoesNothing) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kTwoRows));
  TBrenchStruct* tree = nullptr;
  Incumbent incumbent;
  TBrenchStruct* last = nullptr;
  int max_length = 4;
  ub = 5.0f;
  const int counted_before = nodicreati;

  BeginCapture();
  Search(&tree, &incumbent.best, &last, &max_length);
  EXPECT_EQ(EndCapture(), "");

  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(incumbent.best.Found, 0);
  EXPECT_EQ(max_length, 4);
  EXPECT_EQ(ub, 5.0f);
  EXPECT_EQ(nodicreati, counted_before);
}

// Small instances, each with the cheapest cover that the search must
// report: the two that a search keeping only leaves answered with no cover
// at all (their leaves pruned by a wrong fixing to 1), one that the root
// proves, one whose root run stops at a dearer cover (126 for 125), a few
// random ones (costs 1..100, rows of 1..5 random columns), and one whose
// cheapest cover only a son's bounding run meets: its leaves cost 89 at
// best, so a search that kept leaves alone would answer 89.
TEST(Search, ReportsTheCheapestCoverOfSmallInstances) {
  const struct {
    const char* what;
    const char* instance;
    long long optimum;
    std::vector<int> cover;  // the cheapest cover, when it is the only one
    bool proved_at_root;
  } cases[] = {
      {"A", "8 5\n1 1 1 1 1\n2 1 4\n2 4 5\n1 1\n2 2 5\n1 1\n4 1 2 3 5\n2 2 5\n2 2 5\n", 2,
       {0, 4}, false},
      {"B", "5 8\n13 12 10 27 27 6 29 14\n4 1 3 6 8\n4 3 4 6 8\n3 1 7 8\n1 1\n2 2 8\n", 27,
       {0, 7}, true},
      {"proved at the root", kTwoRows, 2, {1, 2}, true},
      {"met by a son's run only", "3 7\n50 44 40 50 13 36 46\n2 1 3\n2 1 5\n2 4 6\n", 86, {0, 5},
       false},
      {"root cover dearer than the optimum", kLeafAtRootBound, 125, {}, false},
      {"random 8 x 14",
       "8 14\n8 12 11 47 22 95 86 40 33 78 28 78 5 75\n"
       "2 7 11\n4 6 9 12 13\n5 1 5 8 9 11\n3 6 7 8\n4 3 9 13 14\n2 1 4\n2 3 6\n2 9 14\n",
       120, {}, false},
      {"random 8 x 18",
       "8 18\n74 22 81 30 36 62 84 69 68 24 84 79 65 42 88 68 62 57\n"
       "3 3 10 14\n3 2 16 17\n5 9 11 13 14 17\n2 2 4\n3 3 7 10\n3 4 8 11\n5 1 6 9 11 18\n"
       "3 13 17 18\n",
       173, {}, false},
      {"random 10 x 16",
       "10 16\n8 12 11 47 22 95 86 40 33 78 28 78 5 75 88 21\n"
       "4 9 12 13 16\n3 5 9 15\n1 1\n3 6 15 16\n4 3 9 14 15\n5 1 3 4 6 15\n3 3 6 9\n"
       "5 3 9 11 12 15\n4 9 12 13 14\n3 6 12 14\n",
       136, {}, false},
      {"random 10 x 16 again",
       "10 16\n30 48 49 17 25 91 6 11 18 32 65 27 52 83 4 59\n"
       "4 7 8 10 15\n2 2 13\n4 1 8 12 13\n3 7 8 14\n1 9\n1 3\n4 1 2 11 13\n3 2 8 12\n"
       "4 3 7 10 13\n5 1 3 8 9 12\n",
       126, {}, false},
      {"random 10 x 18",
       "10 18\n84 62 90 36 37 26 10 9 33 70 43 33 48 52 24 32 31 63\n"
       "1 3\n5 2 8 11 14 18\n3 1 9 16\n2 8 11\n5 4 5 13 16 18\n1 17\n1 6\n4 2 3 5 9\n1 15\n"
       "2 12 14\n",
       245, {}, true},
      {"random 10 x 20",
       "10 20\n74 5 55 62 74 2 27 60 63 36 84 21 5 67 63 42 10 32 96 47\n"
       "1 14\n2 12 20\n4 9 10 14 15\n2 10 12\n2 8 15\n4 1 2 13 20\n2 5 7\n3 8 12 18\n"
       "3 14 15 18\n4 3 11 17 19\n",
       190, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.instance));
    ASSERT_EQ(CheapestCover(), static_cast<float>(c.optimum));

    const BatchSolution solution = SolveAsTheBatch();

    const bool proved_at_root = solution.output.find("ho raggiunto l'ottimo") != std::string::npos;
    EXPECT_EQ(proved_at_root, c.proved_at_root);
    ASSERT_TRUE(solution.found);
    EXPECT_EQ(solution.cost, static_cast<float>(c.optimum));
    EXPECT_EQ(IncumbentCoverCost(solution.cols), c.optimum);
    EXPECT_EQ(ub, static_cast<float>(c.optimum));
    if (!c.cover.empty()) {
      EXPECT_EQ(solution.cols, c.cover);
    }
    if (c.proved_at_root) {
      EXPECT_EQ(solution.level, 1);
    }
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
