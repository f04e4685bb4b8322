#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "support/batch_support.h"

namespace {

// 3 rows, 4 columns. Row 0 lists column 0 twice (so its RowNumOnes is 3),
// row 1 lists column 2, row 2 columns 3 and 0.
constexpr const char* kInstance = "3 4\n1 2 3 4\n3 1 2 1\n1 3\n2 4 1\n";

template <typename T>
std::vector<T> Values(const T* array, int count) {
  return {array, array + count};
}

// Everything a node holds, arrays up to their room (Rows up to its count).
struct NodeContents {
  int level;
  float partial_value, lower_bound;
  std::vector<int> combination, free_cols, row_candidates, rows, col_value, col_fixed,
      row_covered;
  int num_combination, num_free_cols, num_rows, row_covered_dim, num_row_covered;
  std::vector<float> red_cost, penalty;
  const TBrenchStruct* next;

  bool operator==(const NodeContents& o) const {
    return level == o.level && partial_value == o.partial_value &&
           lower_bound == o.lower_bound && combination == o.combination &&
           free_cols == o.free_cols && row_candidates == o.row_candidates && rows == o.rows &&
           col_value == o.col_value && col_fixed == o.col_fixed &&
           row_covered == o.row_covered && num_combination == o.num_combination &&
           num_free_cols == o.num_free_cols && num_rows == o.num_rows &&
           row_covered_dim == o.row_covered_dim && num_row_covered == o.num_row_covered &&
           red_cost == o.red_cost && penalty == o.penalty && next == o.next;
  }
};

NodeContents ContentsOf(const TBrenchStruct& node) {
  const int cols = GS.NumCol;
  const int rows = GS.NumRow;
  return {node.Level,
          node.PartialValue,
          node.LowerBound,
          Values(node.Combination, cols),
          Values(node.FreeCols, cols),
          Values(node.RowCandidates, rows),
          Values(node.Rows, node.NumRows),
          Values(node.ColValue, cols),
          Values(node.ColFixed, cols),
          Values(node.RowCovered, rows),
          node.NumCombination,
          node.NumFreeCols,
          node.NumRows,
          node.RowCoveredDim,
          node.NumRowCovered,
          Values(node.RedCost, cols),
          Values(node.Penalty, rows),
          node.next};
}

// Turns a fresh root into a father two levels down, as a derivation and a
// bounding would leave it: columns 2 (to 1) and 0 (to 0) decided, rows 0 and
// 2 covered, every array written to its room.
void MakeFather(TBrenchStruct* father) {
  father->Level = 3;
  father->PartialValue = 3.0f;
  father->LowerBound = 6.5f;
  const int combination[] = {2, 0, 11, 12};
  const int free_cols[] = {1, 3, 13, 14};
  const int col_value[] = {0, 21, 1, 23};  // free columns hold anything
  const int col_fixed[] = {1, 0, 1, 0};
  const float red_cost[] = {0.5f, -1.0f, 2.0f, 0.25f};
  for (int c = 0; c < 4; c++) {
    father->Combination[c] = combination[c];
    father->FreeCols[c] = free_cols[c];
    father->ColValue[c] = col_value[c];
    father->ColFixed[c] = col_fixed[c];
    father->RedCost[c] = red_cost[c];
  }
  father->NumCombination = 2;
  father->NumFreeCols = 2;
  const int row_candidates[] = {1, 1, 1};
  const int row_covered[] = {1, 0, 1};
  const float penalty[] = {0.75f, 1.5f, 0.0f};
  for (int r = 0; r < 3; r++) {
    father->RowCandidates[r] = row_candidates[r];
    father->RowCovered[r] = row_covered[r];
    father->Penalty[r] = penalty[r];
  }
  father->Rows[0] = 1;
  father->NumRows = 1;
  father->NumRowCovered = 2;
}

}  // namespace

TEST(Init_BrenchStruct, MakesTheRootWithEveryColumnFreeAndEveryRowToCover) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kInstance));
  // The count of free columns is the argument; the list always holds all.
  for (const int free_count : {4, 2, 0}) {
    SCOPED_TRACE(testing::Message() << "N = " << free_count);
    TBrenchStruct* root = nullptr;

    Init_BrenchStruct(free_count, &root);

    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Level, 1);
    EXPECT_EQ(root->PartialValue, 0.0f);
    EXPECT_EQ(root->LowerBound, 0.0f);
    EXPECT_EQ(root->NumCombination, 0);
    EXPECT_EQ(Values(root->FreeCols, 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(root->NumFreeCols, free_count);
    EXPECT_EQ(Values(root->Rows, root->NumRows), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(root->ColFixed, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Values(root->RowCovered, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(root->NumRowCovered, 0);
    EXPECT_EQ(root->RowCoveredDim, 3);
    EXPECT_EQ(Values(root->RowCandidates, 3), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(root->next, nullptr);
    // The arrays left unfilled have their full room.
    for (int c = 0; c < 4; c++) {
      root->RedCost[c] = 1.0f;
      root->Combination[c] = c;
      root->ColValue[c] = 1;
    }
    for (int r = 0; r < 3; r++) root->Penalty[r] = 1.0f;
    DeleteNode(&root);
  }
  // The root only reads the record.
  EXPECT_EQ(Values(GS.ActiveRows, GS.NumActiveRows), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Values(GS.ActiveCols, GS.NumActiveCols), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Values(GS.RowNumOnes, GS.NumRow), (std::vector<int>{3, 1, 2}));
}

// A son starts from its father's decisions and counters; its free columns,
// rows, bounds, reduced costs and multipliers wait for the derivation and
// the bounding. The branching column gets its value but is not yet marked
// decided.
TEST(AllocSon, CopiesTheFathersDecisionsAndLeavesTheRestToTheDerivation) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kInstance));
  TBrenchStruct* father = nullptr;
  Init_BrenchStruct(GS.NumCol, &father);
  MakeFather(father);
  const NodeContents before = ContentsOf(*father);

  const struct {
    int value, column;
  } branches[] = {{1, 1}, {0, 1}, {1, 3}, {0, 3}};
  for (const auto& b : branches) {
    SCOPED_TRACE(testing::Message() << "column " << b.column << " to " << b.value);

    TBrenchStruct* son = AllocSon(father, b.value, b.column);

    ASSERT_NE(son, nullptr);
    EXPECT_EQ(son->Level, 4);
    EXPECT_EQ(son->PartialValue, 0.0f);
    EXPECT_EQ(son->LowerBound, 0.0f);
    EXPECT_EQ(son->next, nullptr);
    EXPECT_EQ(son->NumFreeCols, 0);
    EXPECT_EQ(son->NumCombination, 2);
    EXPECT_EQ(Values(son->Combination, son->NumCombination), (std::vector<int>{2, 0}));
    EXPECT_EQ(Values(son->ColFixed, 4), before.col_fixed);
    EXPECT_EQ(son->ColFixed[b.column], 0);
    std::vector<int> col_value = before.col_value;
    col_value[b.column] = b.value;
    EXPECT_EQ(Values(son->ColValue, 4), col_value);
    EXPECT_EQ(son->NumRows, 1);  // room for the father's rows only
    EXPECT_EQ(Values(son->RowCovered, 3), before.row_covered);
    EXPECT_EQ(son->RowCoveredDim, 3);
    EXPECT_EQ(son->NumRowCovered, 2);
    EXPECT_EQ(Values(son->RowCandidates, 3), before.row_candidates);
    EXPECT_TRUE(ContentsOf(*father) == before);
    DeleteNode(&son);
  }
  DeleteNode(&father);
}

// No array is shared: filling every array of the son to its room leaves
// the father as it was, and a grandson starts with its father's row count.
TEST(AllocSon, MakesADeepCopyWithArraysOfTheirOwn) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kInstance));
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  for (int c = 0; c < 4; c++) {
    root->RedCost[c] = 0.0f;
    root->Combination[c] = 0;
    root->ColValue[c] = 0;
  }
  for (int r = 0; r < 3; r++) root->Penalty[r] = 0.0f;
  const NodeContents before = ContentsOf(*root);

  TBrenchStruct* son = AllocSon(root, 1, 2);
  for (int c = 0; c < GS.NumCol; c++) {
    son->RedCost[c] = -7.0f;
    son->Combination[c] = 77;
    son->FreeCols[c] = 77;
    son->ColValue[c] = 77;
    son->ColFixed[c] = 77;
  }
  for (int r = 0; r < GS.NumRow; r++) {
    son->RowCandidates[r] = 77;
    son->RowCovered[r] = 77;
  }
  for (int r = 0; r < son->NumRows; r++) son->Rows[r] = 77;
  for (int r = 0; r < GS.PenaltyDim; r++) son->Penalty[r] = -7.0f;
  EXPECT_TRUE(ContentsOf(*root) == before);

  son->NumRows = 2;
  son->Rows[0] = 0;
  son->Rows[1] = 2;
  TBrenchStruct* grandson = AllocSon(son, 0, 1);
  EXPECT_EQ(grandson->Level, 3);
  EXPECT_EQ(grandson->NumRows, 2);
  for (int r = 0; r < grandson->NumRows; r++) grandson->Rows[r] = 5;
  EXPECT_EQ(Values(son->Rows, 2), (std::vector<int>{0, 2}));

  DeleteNode(&grandson);
  DeleteNode(&son);
  DeleteNode(&root);
}

TEST(DeleteNode, FreesASonThatWasNeverBoundedAndKeepsTheHandle) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kInstance));
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TBrenchStruct* son = AllocSon(root, 0, 3);
  const TBrenchStruct* const made = son;

  DeleteNode(&son);  // RedCost and Penalty never filled

  EXPECT_EQ(son, made);
  DeleteNode(&root);
}

// With no rows every row-sized array has room for nothing; the nodes are
// still made and freed like any other.
TEST(AllocSon, WorksOnAnInstanceWithoutRows) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("0 2\n5 6\n"));
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  EXPECT_EQ(root->NumRows, 0);
  EXPECT_EQ(Values(root->FreeCols, root->NumFreeCols), (std::vector<int>{0, 1}));

  TBrenchStruct* son = AllocSon(root, 1, 0);
  EXPECT_EQ(son->NumRows, 0);
  EXPECT_EQ(son->RowCoveredDim, 0);
  EXPECT_EQ(son->ColValue[0], 1);

  DeleteNode(&son);
  DeleteNode(&root);
}
