#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "classic/problem_record.h"
#include "classic/random_instance.h"
#include "classic/search_node.h"
#include "classic/son_derivation.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

// Four columns with costs 3, 1, 2, 1 covering the rows {0, 1}, {1}, {1, 2}
// and {2}: row 0 has the candidates 0; row 1 has 0, 1, 2; row 2 has 2, 3.
constexpr const char* kFourColumns = "3 4\n3 1 2 1\n1 1\n3 1 2 3\n2 3 4\n";

// Column 2 (cost 4) covers every row; columns 0 (cost 1) and 1 (cost 2)
// cover rows 0 and 1, 2 respectively.
constexpr const char* kCoverAll = "3 3\n1 2 4\n2 1 3\n2 2 3\n2 2 3\n";

// Row 1 has no column and column 3 (cost 5) covers no row. Column 0 (cost 4)
// covers row 0, columns 1 and 2 (costs 3 and 2) cover rows 0 and 2 and row 2.
constexpr const char* kUncovered = "3 4\n4 3 2 5\n2 1 2\n0\n2 2 3\n";

template <typename T>
std::vector<T> Values(const T* array, int count) {
  return {array, array + count};
}

std::vector<int> ActiveRows() { return Values(GS.ActiveRows, GS.NumActiveRows); }
std::vector<int> ActiveCols() { return Values(GS.ActiveCols, GS.NumActiveCols); }

// The parts of a node that a derivation reads or writes.
struct Derived {
  std::vector<int> rows, combination, free_cols, row_candidates, col_fixed, row_covered;
  std::vector<int> decided_values;  // ColValue of each Combination entry, in order
  float partial_value;
  int num_row_covered;

  bool operator==(const Derived& o) const {
    return rows == o.rows && combination == o.combination && free_cols == o.free_cols &&
           row_candidates == o.row_candidates && col_fixed == o.col_fixed &&
           row_covered == o.row_covered && decided_values == o.decided_values &&
           partial_value == o.partial_value && num_row_covered == o.num_row_covered;
  }
};

void PrintTo(const Derived& d, std::ostream* os) {
  *os << "Rows " << testing::PrintToString(d.rows) << ", Combination "
      << testing::PrintToString(d.combination) << " valued "
      << testing::PrintToString(d.decided_values) << ", FreeCols "
      << testing::PrintToString(d.free_cols) << ", RowCandidates "
      << testing::PrintToString(d.row_candidates) << ", ColFixed "
      << testing::PrintToString(d.col_fixed) << ", RowCovered "
      << testing::PrintToString(d.row_covered) << " (" << d.num_row_covered
      << "), PartialValue " << d.partial_value;
}

Derived DerivedOf(const TBrenchStruct& node) {
  Derived d{Values(node.Rows, node.NumRows),
            Values(node.Combination, node.NumCombination),
            Values(node.FreeCols, node.NumFreeCols),
            Values(node.RowCandidates, GS.NumRow),
            Values(node.ColFixed, GS.NumCol),
            Values(node.RowCovered, GS.NumRow),
            {},
            node.PartialValue,
            node.NumRowCovered};
  for (int c : d.combination) d.decided_values.push_back(node.ColValue[c]);
  return d;
}

struct Derivation {
  TBrenchStruct* son;  // null when the derivation rejected it (and the test freed it)
  std::string output;
  TSonStatus status;
};

// Derives the son of `padre` for `column` and `value` as the search does,
// and frees it at once when it is rejected.
Derivation Derive(TBrenchStruct* padre, int column, int value) {
  TSonStatus status = TSonStatus::kOpen;
  BeginCapture();
  TBrenchStruct* son = DeriveSon(padre, column, value, &status);
  const std::string output = EndCapture();
  if (status == TSonStatus::kRejected) DeleteNode(&son);
  return {status == TSonStatus::kRejected ? nullptr : son, output, status};
}

TBrenchStruct* Root() {
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  return root;
}

}  // namespace

TEST(SonDerivation, BranchingOnColumnTwoOfTheFourColumnExample) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kFourColumns));
  TBrenchStruct* root = Root();
  EXPECT_EQ(Values(root->RowCandidates, 3), (std::vector<int>{1, 3, 2}));
  const Derived root_before = DerivedOf(*root);

  // Column 2 to 1 leaves row 0; columns 1 and 3 cover none of it.
  Derivation one = Derive(root, 2, 1);
  ASSERT_NE(one.son, nullptr);
  EXPECT_EQ(one.output, "");
  EXPECT_EQ(DerivedOf(*one.son), (Derived{{0},           // Rows
                                          {1, 2, 3},     // Combination
                                          {0},           // FreeCols
                                          {1, 2, 1},     // RowCandidates
                                          {0, 1, 1, 1},  // ColFixed
                                          {0, 0, 0},     // RowCovered
                                          {0, 1, 0},     // ColValue of Combination
                                          2.0f,          // PartialValue
                                          0}));          // NumRowCovered
  EXPECT_EQ(ActiveRows(), (std::vector<int>{0}));
  EXPECT_EQ(ActiveCols(), (std::vector<int>{0}));
  EXPECT_EQ(Allowable, 0);

  // Column 2 to 0: the father's rows, column 2 the only column decided.
  Derivation zero = Derive(root, 2, 0);
  ASSERT_NE(zero.son, nullptr);
  EXPECT_EQ(zero.output, "");
  EXPECT_EQ(DerivedOf(*zero.son), (Derived{{0, 1, 2},     // Rows
                                           {2},           // Combination
                                           {0, 1, 3},     // FreeCols
                                           {1, 2, 1},     // RowCandidates
                                           {0, 0, 1, 0},  // ColFixed
                                           {0, 0, 0},     // RowCovered
                                           {0},           // ColValue of Combination
                                           0.0f,          // PartialValue
                                           0}));          // NumRowCovered
  EXPECT_EQ(ActiveRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ActiveCols(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(Allowable, 0);

  EXPECT_EQ(DerivedOf(*root), root_before);
  DeleteNode(&zero.son);
  DeleteNode(&one.son);
  DeleteNode(&root);
}

// A son that can no longer cover some row is rejected, with the message of
// the column whose 0 decision emptied the row, and left for the caller to
// free (the sanitizer build catches a leak or a second free); the father is
// left as it was.
TEST(SonDerivation, RejectsASonThatLeavesARowWithoutCandidates) {
  const struct {
    const char* what;
    int lowered_row;  // the father's counter of this row is set to 1 first; -1: none
    int column, value;
    const char* message;
  } cases[] = {
      // Row 0's last candidate, column 0, is the branching column.
      {"branching column to 0", -1, 0, 0, "elimino nodo non ammmissibile sono in gnerate cols"},
      // Column 0 to 1 leaves row 2, which column 1 does not cover: its 0
      // decision empties row 1, once that row is down to one candidate.
      {"another column to 0", 1, 0, 1, "elimino nodo non ammmissibile sono in generatecols"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(kFourColumns));
    TBrenchStruct* root = Root();
    // The father is the son of the root with column 2 decided to 0: row 0
    // has 1 candidate left, row 1 has 2, row 2 has 1.
    Derivation father = Derive(root, 2, 0);
    ASSERT_NE(father.son, nullptr);
    if (c.lowered_row >= 0) father.son->RowCandidates[c.lowered_row] = 1;
    const Derived father_before = DerivedOf(*father.son);

    const Derivation son = Derive(father.son, c.column, c.value);

    EXPECT_EQ(son.son, nullptr);
    EXPECT_EQ(son.output, c.message);
    EXPECT_EQ(DerivedOf(*father.son), father_before);
    DeleteNode(&father.son);
    DeleteNode(&root);
  }
}

// A branching column that covers every row makes the son with value 1 a
// leaf: no rows, every other free column decided to 0, nothing left free.
// Its cost is added to the father's; the son with value 0 adds nothing.
TEST(SonDerivation, BranchingColumnCoveringEveryRowMakesALeaf) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kCoverAll));
  TBrenchStruct* root = Root();
  root->PartialValue = 10.0f;

  Derivation leaf = Derive(root, 2, 1);
  ASSERT_NE(leaf.son, nullptr);
  EXPECT_EQ(DerivedOf(*leaf.son), (Derived{{},         // Rows
                                           {0, 1, 2},  // Combination
                                           {},         // FreeCols
                                           {1, 1, 1},  // RowCandidates
                                           {1, 1, 1},  // ColFixed
                                           {0, 0, 0},  // RowCovered
                                           {0, 0, 1},  // ColValue of Combination
                                           14.0f,      // PartialValue
                                           0}));       // NumRowCovered
  EXPECT_EQ(Allowable, 1);
  EXPECT_EQ(leaf.status, TSonStatus::kLeaf);
  EXPECT_EQ(GS.NumActiveRows, 0);
  EXPECT_EQ(GS.NumActiveCols, 0);

  Derivation zero = Derive(root, 2, 0);
  ASSERT_NE(zero.son, nullptr);
  EXPECT_EQ(zero.son->PartialValue, 10.0f);
  EXPECT_EQ(Allowable, 0);
  EXPECT_EQ(zero.status, TSonStatus::kOpen);

  DeleteNode(&zero.son);
  DeleteNode(&leaf.son);
  DeleteNode(&root);
}

// A column that covers no row is decided to 0 in both sons of the root,
// without touching a counter. A row that no column covers counts as
// covered: the son with value 1 flags it once, down the whole path, and
// keeps it among its rows, since no column can take it out.
TEST(SonDerivation, ColumnWithoutRowsAndRowWithoutColumns) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kUncovered));
  TBrenchStruct* root = Root();
  EXPECT_EQ(Values(root->RowCandidates, 3), (std::vector<int>{2, 0, 2}));

  Derivation one = Derive(root, 0, 1);
  ASSERT_NE(one.son, nullptr);
  EXPECT_EQ(DerivedOf(*one.son), (Derived{{1, 2},        // Rows
                                          {0, 3},        // Combination
                                          {1, 2},        // FreeCols
                                          {2, 0, 2},     // RowCandidates
                                          {1, 0, 0, 1},  // ColFixed
                                          {0, 1, 0},     // RowCovered
                                          {1, 0},        // ColValue of Combination
                                          4.0f,          // PartialValue
                                          1}));          // NumRowCovered
  EXPECT_EQ(Allowable, 0);

  Derivation zero = Derive(root, 0, 0);
  ASSERT_NE(zero.son, nullptr);
  EXPECT_EQ(DerivedOf(*zero.son), (Derived{{0, 1, 2},     // Rows
                                           {0, 3},        // Combination
                                           {1, 2},        // FreeCols
                                           {1, 0, 2},     // RowCandidates
                                           {1, 0, 0, 1},  // ColFixed
                                           {0, 0, 0},     // RowCovered
                                           {0, 0},        // ColValue of Combination
                                           0.0f,          // PartialValue
                                           0}));          // NumRowCovered

  // One level down, row 1 is still flagged once; column 2 now covers none
  // of the rows left and is decided to 0.
  Derivation grandson = Derive(one.son, 1, 1);
  ASSERT_NE(grandson.son, nullptr);
  EXPECT_EQ(DerivedOf(*grandson.son), (Derived{{1},           // Rows
                                               {0, 3, 1, 2},  // Combination
                                               {},            // FreeCols
                                               {2, 0, 1},     // RowCandidates
                                               {1, 1, 1, 1},  // ColFixed
                                               {0, 1, 0},     // RowCovered
                                               {1, 0, 1, 0},  // ColValue of Combination
                                               7.0f,          // PartialValue
                                               1}));          // NumRowCovered
  EXPECT_EQ(Allowable, 0);

  DeleteNode(&grandson.son);
  DeleteNode(&zero.son);
  DeleteNode(&one.son);
  DeleteNode(&root);
}

// Below the root the derivation only re-tests the columns that can have
// lost all their rows. Down random paths, every son must still keep exactly
// the father's free columns (but the branching one) that cover one of its
// rows, as a test of every such column against the matrix finds them.
TEST(SonDerivation, DeepSonsKeepExactlyTheFreeColumnsThatCoverTheirRows) {
  for (unsigned seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ReleaseGSAtExit release;
    std::srand(seed);
    RandomGen(14, 9 + static_cast<int>(seed % 5), 9);
    TBrenchStruct* father = Root();
    for (int level = 0; father->NumFreeCols > 0 && father->NumRows > 0; level++) {
      const int column = father->FreeCols[(seed + level) % father->NumFreeCols];
      TBrenchStruct* sons[2] = {nullptr, nullptr};
      for (int value = 0; value <= 1; value++) {
        TBrenchStruct* son = Derive(father, column, value).son;
        if (son == nullptr) continue;  // rejected: a row ran out of candidates
        std::vector<int> expected;
        for (int i = 0; i < father->NumFreeCols; i++) {
          const int col = father->FreeCols[i];
          bool covers = false;
          for (int r = 0; r < son->NumRows; r++) covers |= GS.Matrix[son->Rows[r]][col] == 1;
          if (col != column && covers) expected.push_back(col);
        }
        EXPECT_EQ(Values(son->FreeCols, son->NumFreeCols), expected)
            << "level " << level << ", column " << column << " to " << value;
        sons[value] = son;
      }
      DeleteNode(&father);
      // Go on down the son with value 1 on odd levels, else the other one.
      const int next = (level % 2 == 1 && sons[1] != nullptr) || sons[0] == nullptr ? 1 : 0;
      if (sons[1 - next] != nullptr) DeleteNode(&sons[1 - next]);
      father = sons[next];
      if (father == nullptr) break;
    }
    if (father != nullptr) DeleteNode(&father);
  }
}

TEST(CanBeSolution, LowersTheCounterOfEveryRowOfTheColumnUntilOneRunsOut) {
  const struct {
    std::vector<int> before;
    int column;
    int result;
    std::vector<int> after;
  } cases[] = {
      {{1, 3, 2}, 2, 1, {1, 2, 1}},
      {{1, 3, 2}, 0, 0, {0, 3, 2}},  // row 0 runs out: row 1 keeps its counter
      {{2, 1, 2}, 0, 0, {1, 0, 2}},  // the last row runs out
      {{1, 3, 0}, 2, 0, {1, 2, -1}},  // "0 or less"
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kFourColumns));
  TBrenchStruct* root = Root();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column);
    std::memcpy(root->RowCandidates, c.before.data(), sizeof(int) * 3);

    EXPECT_EQ(CanBeSolution(root, c.column), c.result);
    EXPECT_EQ(Values(root->RowCandidates, 3), c.after);
  }
  DeleteNode(&root);
}

// A row counts as covered when a column decided to 1 covers it, or when no
// column covers it at all; a column decided to 0 never covers it.
TEST(IsCoveredRowf, NeedsAColumnDecidedToOneOrARowWithoutColumns) {
  const struct {
    std::vector<int> decided, values;
    int row;
    int covered;
  } cases[] = {
      {{}, {}, 0, 0},
      {{}, {}, 1, 1},          // row 1 has no column
      {{1}, {0}, 0, 0},        // column 1 covers row 0 but is decided to 0
      {{1}, {1}, 0, 1},
      {{0, 2}, {1, 1}, 2, 1},  // found past a column that misses the row
      {{0}, {1}, 2, 0},
      {{3}, {1}, 0, 0},        // column 3 covers nothing
  };
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kUncovered));
  TBrenchStruct* root = Root();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", " << c.decided.size()
                                    << " decided");
    for (size_t i = 0; i < c.decided.size(); i++) {
      root->Combination[i] = c.decided[i];
      root->ColValue[c.decided[i]] = c.values[i];
    }
    root->NumCombination = static_cast<int>(c.decided.size());

    EXPECT_EQ(IsCoveredRowf(c.row, root), c.covered);
  }
  DeleteNode(&root);
}
