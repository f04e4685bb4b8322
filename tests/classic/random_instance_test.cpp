#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "classic/problem_record.h"
#include "classic/random_instance.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

constexpr unsigned int kSeed = 20240611;

std::vector<int> Ints(const int* array, int count) { return {array, array + count}; }

std::vector<int> Identity(int count) {
  std::vector<int> ids(count);
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}

// Everything a random instance must be: whole costs from 1 to maxcost, rows
// of 1 to NumCol distinct columns that agree with Matrix, column lists read
// off Matrix in ascending row order, and the working part as the reader
// leaves it.
void ExpectValidInstance(int ncol, int nrow, int maxcost) {
  ASSERT_EQ(GS.NumCol, ncol);
  ASSERT_EQ(GS.NumRow, nrow);
  for (int c = 0; c < ncol; c++) {
    EXPECT_EQ(GS.Cost[c], std::trunc(GS.Cost[c])) << "column " << c;
    EXPECT_GE(GS.Cost[c], 1.0f) << "column " << c;
    EXPECT_LE(GS.Cost[c], static_cast<float>(maxcost)) << "column " << c;
  }
  for (int r = 0; r < nrow; r++) {
    SCOPED_TRACE("row " + std::to_string(r));
    ASSERT_GE(GS.RowNumOnes[r], 1);
    ASSERT_LE(GS.RowNumOnes[r], ncol);
    std::vector<int> expected_matrix_row(ncol, 0);
    for (int j = 0; j < GS.RowNumOnes[r]; j++) {
      const int column = GS.RowCols[r][j];
      ASSERT_GE(column, 0);
      ASSERT_LT(column, ncol);
      EXPECT_EQ(expected_matrix_row[column], 0) << "column " << column << " listed twice";
      expected_matrix_row[column] = 1;
    }
    EXPECT_EQ(Ints(GS.Matrix[r], ncol), expected_matrix_row);
  }
  for (int c = 0; c < ncol; c++) {
    std::vector<int> rows_of_column;
    for (int r = 0; r < nrow; r++) {
      if (GS.Matrix[r][c] == 1) rows_of_column.push_back(r);
    }
    EXPECT_EQ(Ints(GS.ColRows[c], GS.ColNumOnes[c]), rows_of_column) << "column " << c;
  }
  EXPECT_EQ(Ints(GS.RowIds, nrow), Identity(nrow));
  EXPECT_EQ(Ints(GS.ColIds, ncol), Identity(ncol));
  EXPECT_EQ(Ints(GS.ActiveRows, GS.NumActiveRows), Identity(nrow));
  EXPECT_EQ(Ints(GS.ActiveCols, GS.NumActiveCols), Identity(ncol));
  EXPECT_EQ(GS.NumPosCols, 0);
  EXPECT_EQ(GS.NumLagrCols, 0);
  EXPECT_EQ(GS.NumSolCols, 0);
  EXPECT_EQ(Ints(GS.IsFixed, ncol), std::vector<int>(ncol, 0));
  EXPECT_EQ(Ints(GS.FixedTo, ncol), std::vector<int>(ncol, 0));
  EXPECT_EQ(GS.RedCostDim, ncol);
  EXPECT_EQ(GS.SubGradDim, nrow);
  EXPECT_EQ(GS.PenaltyDim, nrow);
  EXPECT_EQ(GS.RowFixedCoveredDim, nrow);
}

}  // namespace

// With one column every row is column 0; with a cost ceiling of 1 every
// cost is 1; without rows every column list is empty.
TEST(RandomGen, BuildsAValidInstanceWithEveryDerivedStructure) {
  const struct {
    const char* what;
    int ncol, nrow, maxcost;
  } cases[] = {
      {"one column", 1, 6, 50},
      {"cost ceiling 1", 30, 20, 1},
      {"no rows", 7, 0, 100},
      {"typical", 60, 80, 100},
      {"many columns", kMaxRandomCols, 2, 1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::srand(kSeed);
    ReleaseGSAtExit release;
    BeginCapture();
    RandomGen(c.ncol, c.nrow, c.maxcost);
    EXPECT_EQ(EndCapture(), "");
    ExpectValidInstance(c.ncol, c.nrow, c.maxcost);
  }
}

// RandomGen does not seed: the instance is a function of where the sequence
// stands, so the same seed gives the same instance and one draw taken
// beforehand gives another.
TEST(RandomGen, ContinuesTheGeneratorsSequence) {
  auto draw_instance = [](bool draw_first) {
    std::srand(kSeed);
    if (draw_first) (void)std::rand();
    ReleaseGSAtExit release;
    RandomGen(20, 10, 100);
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < GS.NumRow; r++) rows.push_back(Ints(GS.RowCols[r], GS.RowNumOnes[r]));
    return std::make_pair(std::vector<float>(GS.Cost, GS.Cost + GS.NumCol), rows);
  };
  EXPECT_EQ(draw_instance(false), draw_instance(false));
  EXPECT_NE(draw_instance(false), draw_instance(true));
}

// Each fill is released by DeleteGS as a read instance is; under the leak
// checker nothing is left behind, and the next fill may have another size.
TEST(RandomGen, DeleteGSReleasesEachFill) {
  std::srand(kSeed);
  const int sizes[][2] = {{40, 30}, {3, 0}, {1, 1}, {25, 60}};
  for (const auto& size : sizes) {
    RandomGen(size[0], size[1], 100);
    ExpectValidInstance(size[0], size[1], 100);
    DeleteGS();
  }
  GS = TGlobalS{};
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("1 2\n3 4\n1 2\n"));
}
