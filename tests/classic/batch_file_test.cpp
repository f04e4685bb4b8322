// SolveFileAsBatch, the batch's door for covsolve --classic: what it finds
// of a file in each way a file can end, and GS empty again after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/batch.h"
#include "classic/problem_record.h"
#include "covsolve/covsolve.h"
#include "support/test_support.h"

namespace {

struct DoorCase {
  const char* name;
  const char* text;
  covsolve::Format format;
  bool loaded;
  std::vector<std::string> loader_lines;
  int uncovered_row;
  long long cost;            // with a cover
  std::vector<int> columns;  // from 0
};

TEST(SolveFileAsBatch, ReportsTheLoadTheCoverOrTheRowThatHasNone) {
  const std::vector<DoorCase> cases = {
      // Three rows in a ring of columns costing 2, 3 and 4: the optimum is
      // columns 1 and 2, searched for.
      {"ring", "3 3\n2 3 4\n2\n1 2\n2\n2 3\n2\n1 3\n", covsolve::Format::kRow, true, {}, -1, 5,
       {0, 1}},
      // The same ring in the rail format, named.
      {"rail", "3 3\n2 2 1 3\n3 2 1 2\n4 2 2 3\n", covsolve::Format::kRail, true, {}, -1, 5,
       {0, 1}},
      {"no cover", "2 3\n1 1 1\n1\n1\n0\n\n", covsolve::Format::kAuto, true, {}, 1, 0, {}},
      {"negative cost", "2 2\n1 -1\n1\n1\n1\n2\n", covsolve::Format::kRow, false,
       {"shown.txt: column 2 costs -1; costs below 0 are not supported"}, -1, 0, {}},
  };
  for (const DoorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTempFile(c.text);
    BeginCapture();
    const BatchFileOutcome outcome = SolveFileAsBatch(path, c.format, "shown.txt");
    EndCapture();
    EXPECT_EQ(GS.NumRow, 0);
    EXPECT_EQ(GS.Cost, nullptr);
    EXPECT_EQ(outcome.loaded, c.loaded);
    EXPECT_EQ(outcome.loader_lines, c.loader_lines);
    if (!c.loaded) continue;
    EXPECT_EQ(outcome.uncovered_row, c.uncovered_row);
    EXPECT_EQ(outcome.found_cover, c.uncovered_row < 0);
    EXPECT_EQ(outcome.cover_fault, "");
    if (c.uncovered_row >= 0) continue;
    EXPECT_EQ(outcome.cost, c.cost);
    EXPECT_EQ(outcome.columns, c.columns);
    EXPECT_EQ(outcome.num_rows, 3);
    EXPECT_EQ(outcome.num_columns, 3);
    EXPECT_EQ(outcome.num_nonzeros, 6);
  }
}

// A file that cannot be read throws the library's Error, worded as
// covsolve::ReadInstance words it.
TEST(SolveFileAsBatch, AFileThatCannotBeReadThrowsTheReadersError) {
  const std::string path = WriteTempFile("2 2\n1 x\n1\n1\n1\n2\n");
  try {
    SolveFileAsBatch(path, covsolve::Format::kRow, "shown.txt");
    ADD_FAILURE() << "no Error";
  } catch (const covsolve::Error& error) {
    EXPECT_EQ(error.line(), 2);
    EXPECT_EQ(error.fault(), "the cost of column 2 is not a decimal integer: \"x\"");
  }
  EXPECT_EQ(GS.NumRow, 0);
}

}  // namespace
