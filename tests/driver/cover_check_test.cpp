// The check that every reported cover passes, and the cover file's name:
// tables of covers and names against what each must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/instance_lists.h"
#include "classic/cover_check.h"
#include "driver/cover_file.h"
#include "support/batch_support.h"

namespace {

// Four rows, five columns (the instance loaded below): column 1 covers
// rows 1 and 2, column 2 rows 2 and 3, column 3 row 4, column 4 rows 1 to
// 4, column 5 nothing; costs 3 4 5 20 0.
struct CoverCase {
  std::vector<int> cols;  // 0-based
  long long cost;
  std::string fault;      // "" when the cover passes
};

const std::vector<CoverCase> kCoverCases = {
    {{0, 1, 2}, 12, ""},
    {{3}, 20, ""},
    {{0, 1, 2, 4}, 12, ""},  // a column of no row, at no cost
    {{0, 2}, 8, "row 3 is covered by no column of the cover"},
    {{}, 0, "row 1 is covered by no column of the cover"},
    {{0, 1, 2}, 11, "the columns cost 12, not 11 as the search says"},
    {{0, 1, 2}, 13, "the columns cost 12, not 13 as the search says"},
    {{3, 5}, 20, "column 6 is not a column of the instance (1 ... 5)"},
    {{-1, 3}, 20, "column 0 is not a column of the instance (1 ... 5)"},
    {{3, 3}, 40, "the columns are not ascending without repeats (4 after 4)"},
    {{2, 1, 0}, 12, "the columns are not ascending without repeats (2 after 3)"},
};

// The batch's cover is checked against its record.
TEST(CoverCheck, ACoverPassesOnlyWhenItCoversEveryRowAtTheCostSaid) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText("4 5\n3 4 5 20 0\n2\n1 4\n3\n1 2 4\n2\n2 4\n2\n3 4\n"));
  for (const CoverCase& c : kCoverCases) {
    SCOPED_TRACE(c.fault);
    std::string fault;
    const bool passed = CheckCoverOfGS(c.cols.data(), static_cast<int>(c.cols.size()), c.cost, &fault);
    EXPECT_EQ(passed, c.fault.empty());
    EXPECT_EQ(fault, c.fault);
  }
}

TEST(CoverFile, TheNameIsTheInstanceFileLessTxtWithSolInTheFolder) {
  struct NameCase {
    const char* folder;
    const char* instance;
    const char* path;
  };
  const NameCase cases[] = {
      {"sols", "scp41.txt", "sols/scp41.sol"},
      {"sols/", "data/scp41.txt", "sols/scp41.sol"},
      {"sols//", "/abs/path/scp41", "sols/scp41.sol"},
      {"/", "a.b.txt", "/a.b.sol"},
      {".", "x.TXT", "./x.TXT.sol"},
      {"out", ".txt", "out/.txt.sol"},
      {"out", "rail507.txt.gz", "out/rail507.txt.gz.sol"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(CoverFilePath(c.folder, c.instance), c.path) << c.folder << " " << c.instance;
  }
}

}  // namespace
