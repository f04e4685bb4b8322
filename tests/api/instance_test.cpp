// The public interface around Solve: instances built from rows and from
// columns and the faults they refuse, the cover check, the solution files,
// the names of formats and statuses, and the error's message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "covsolve/covsolve.h"
#include "support/test_support.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Four rows, five columns: column 0 covers rows 0 and 1, column 1 rows 1
// and 2, column 2 row 3, column 3 rows 0 to 3, column 4 nothing; costs
// 3 4 5 20 0.
covsolve::Instance FourByFive() {
  return covsolve::Instance::FromRows({3, 4, 5, 20, 0}, {{0, 3}, {0, 1, 3}, {1, 3}, {2, 3}});
}

}  // namespace

// From rows and from columns the same instance comes out: sizes, costs,
// each column's rows ascending without repeats, whatever order and repeats
// the lists were given in.
TEST(Instance, FromRowsAndFromColumnsAgree) {
  const covsolve::Instance rows =
      covsolve::Instance::FromRows({3, 4, 5, 20, 0}, {{3, 0, 0}, {1, 3, 0}, {3, 1}, {2, 3}});
  const covsolve::Instance columns = covsolve::Instance::FromColumns(
      {3, 4, 5, 20, 0}, {{1, 0}, {2, 1}, {3}, {3, 2, 1, 0, 0}, {}}, 4);
  for (const covsolve::Instance* instance : {&rows, &columns}) {
    EXPECT_EQ(instance->num_rows(), 4);
    EXPECT_EQ(instance->num_columns(), 5);
    EXPECT_EQ(instance->num_nonzeros(), 9);
    EXPECT_EQ(instance->cost(3), 20);
    EXPECT_EQ(instance->rows_of(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(instance->rows_of(3), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(instance->rows_of(4), std::vector<int>{});
  }
}

TEST(Instance, RefusesListsOutsideTheInstanceAndCostsOutsideTheExactRange) {
  const long long huge = 1LL << 53;
  const struct {
    const char* what;
    std::function<void()> build;
    const char* fault;
  } cases[] = {
      {"a column past the last", [] { covsolve::Instance::FromRows({1, 1}, {{0, 2}}); },
       "row 0 lists column 2, outside 0 .. 1"},
      {"a negative column", [] { covsolve::Instance::FromRows({1}, {{0}, {-1}}); },
       "row 1 lists column -1, outside 0 .. 0"},
      {"a row past the last", [] { covsolve::Instance::FromColumns({1, 1}, {{0}, {3}}, 3); },
       "column 1 lists row 3, outside 0 .. 2"},
      {"a negative number of rows", [] { covsolve::Instance::FromColumns({}, {}, -1); },
       "the number of rows is negative: -1"},
      {"fewer lists than costs", [] { covsolve::Instance::FromColumns({1, 2}, {{0}}, 1); },
       "1 column lists for 2 costs: one list per column"},
      {"costs past 2^53",
       [huge] { covsolve::Instance::FromRows({huge - 5, 6}, {{0, 1}}); },
       "the costs' magnitudes add up to more than 2^53 = 9007199254740992 (column 2, costing 6, "
       "takes the total past it): sums of them would not be exact"},
      {"a negative cost past -2^53",
       [huge] { covsolve::Instance::FromRows({-huge - 1}, {{0}}); },
       "the costs' magnitudes add up to more than 2^53 = 9007199254740992 (column 1, costing "
       "-9007199254740993, takes the total past it): sums of them would not be exact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.build();
      ADD_FAILURE() << "no error";
    } catch (const covsolve::Error& error) {
      EXPECT_EQ(error.fault(), c.fault);
      EXPECT_EQ(std::string(error.what()), c.fault);
    }
  }
  // Exactly 2^53 in all is within the range.
  EXPECT_NO_THROW(covsolve::Instance::FromRows({huge - 5, 5}, {{0, 1}}));
}

TEST(CheckCover, PassesACoverOnlyWhenEveryRowIsCoveredAndSaysWhatIsWrong) {
  const covsolve::Instance instance = FourByFive();
  const struct {
    std::vector<int> columns;
    long long cost;       // when it passes
    const char* fault;    // "" when it passes
  } cases[] = {
      {{0, 1, 2}, 12, ""},
      {{2, 1, 0}, 12, ""},  // any order
      {{3}, 20, ""},
      {{0, 1, 2, 4}, 12, ""},  // a column of no row, at no cost
      {{0, 2}, 0, "row 2 is covered by no column of the cover"},
      {{}, 0, "row 0 is covered by no column of the cover"},
      {{3, 5}, 0, "column 5 is not a column of the instance (0 .. 4)"},
      {{-1, 3}, 0, "column -1 is not a column of the instance (0 .. 4)"},
      {{3, 3}, 0, "column 3 is listed twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    long long cost = -1;
    std::string fault;
    const bool passed = covsolve::CheckCover(instance, c.columns, &cost, &fault);
    EXPECT_EQ(passed, std::string(c.fault).empty());
    if (passed) {
      EXPECT_EQ(cost, c.cost);
    } else {
      EXPECT_EQ(fault, c.fault);
    }
  }
}

// A solution file holds the cost and the columns from 1; it reads back as
// written, and replaces the old file whole. A file this user may not write,
// or a folder that is not there, is not written, and nothing is left
// beside it.
TEST(SolutionFile, WritesAndReadsBackTheCover) {
  const std::string folder = WriteTempFolder();
  const std::string path = folder + "/a.sol";
  covsolve::WriteSolution(path, 12, {0, 1, 2});
  EXPECT_EQ(ReadFile(path), "12\n1 2 3\n");
  covsolve::WriteSolution(path, 0, {});
  EXPECT_EQ(ReadFile(path), "0\n\n");
  covsolve::WriteSolution(path, -4, {6});
  const covsolve::Solution solution = covsolve::ReadSolution(path);
  EXPECT_EQ(solution.cost, -4);
  EXPECT_EQ(solution.columns, std::vector<int>{6});
  // A name as long as a name can be still gets its file.
  const std::string long_path = folder + "/" + std::string(251, 'n') + ".sol";
  covsolve::WriteSolution(long_path, 1, {0});
  EXPECT_EQ(ReadFile(long_path), "1\n1\n");

  try {
    covsolve::WriteSolution(folder + "/missing/a.sol", 1, {0});
    ADD_FAILURE() << "no error";
  } catch (const covsolve::Error& error) {
    EXPECT_EQ(error.system_error(), ENOENT);
    EXPECT_EQ(error.file(), folder + "/missing/a.sol");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 2u) << "a temporary file was left behind";
}

TEST(SolutionFile, ReadingNamesTheLineAndTheFault) {
  const struct {
    const char* text;
    const char* message;  // after the path and ": "
  } cases[] = {
      {"12\n", "a solution file holds two lines (the cost, then the columns), not 1"},
      {"12\n1 2\n3\n", "a solution file holds two lines (the cost, then the columns), not 3"},
      {"x\n1\n", "line 1: the cost is not a whole number: \"x\""},
      {"1 2\n1\n", "line 1: the line holds 2 numbers, not the cost alone"},
      {"5\n1 0\n", "line 2: column 0 is outside 1 ... 2147483647"},
      {"5\n1 \x1B[2J\n", "line 2: a column is not a whole number: \"\\x1B[2J\""},
      {"9223372036854775808\n1\n",
       "line 1: the cost does not fit in 64 bits (-9223372036854775808 ... 9223372036854775807): "
       "\"9223372036854775808\""},
      {"-9223372036854775809\n\n",
       "line 1: the cost does not fit in 64 bits (-9223372036854775808 ... 9223372036854775807): "
       "\"-9223372036854775809\""},
      {"5\n1 2147483648\n", "line 2: column 2147483648 is outside 1 ... 2147483647"},
      {"5\n1 99999999999999999999\n",
       "line 2: column 99999999999999999999 is outside 1 ... 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = WriteTempFile(c.text);
    try {
      covsolve::ReadSolution(path);
      ADD_FAILURE() << "no error";
    } catch (const covsolve::Error& error) {
      EXPECT_EQ(std::string(error.what()), path + ": " + c.message);
    }
  }
}

// Whatever WriteSolution writes reads back as written: every cost of
// long long, and columns up to INT_MAX - 1 (numbered INT_MAX in the file).
TEST(SolutionFile, ReadsBackEveryCostAndColumnItWrites) {
  const struct {
    long long cost;
    std::vector<int> columns;
    const char* text;
  } cases[] = {
      {LLONG_MIN, {0}, "-9223372036854775808\n1\n"},
      {-1, {}, "-1\n\n"},
      {0, {INT_MAX - 1, 0}, "0\n1 2147483647\n"},
      {1LL << 53, {2}, "9007199254740992\n3\n"},
      {1LL << 62, {INT_MAX - 1}, "4611686018427387904\n2147483647\n"},
      {LLONG_MAX, {}, "9223372036854775807\n\n"},
  };
  const std::string path = WriteTempFolder() + "/edge.sol";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    covsolve::WriteSolution(path, c.cost, c.columns);
    EXPECT_EQ(ReadFile(path), c.text);
    const covsolve::Solution solution = covsolve::ReadSolution(path);
    EXPECT_EQ(solution.cost, c.cost);
    std::vector<int> ascending = c.columns;
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(solution.columns, ascending);
  }
}

// What a file cannot hold as given, and a name that the system would cut
// short at a NUL byte, are refused before anything is written: the old
// file stays as it was and nothing is left beside it.
TEST(SolutionFile, RefusesToWriteWhatItCannotHold) {
  using namespace std::string_literals;
  const std::string folder = WriteTempFolder();
  const std::string path = folder + "/a.sol";
  covsolve::WriteSolution(path, 7, {4});
  const struct {
    std::string path;
    std::vector<int> columns;
    const char* fault;
  } cases[] = {
      {path, {0, -1},
       "column -1 is outside 0 ... 2147483646, the columns that the file can number from 1"},
      {path, {INT_MAX, 0},
       "column 2147483647 is outside 0 ... 2147483646, the columns that the file can number from 1"},
      {path + "\0.other"s, {0}, "the file name holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      covsolve::WriteSolution(c.path, 1, c.columns);
      ADD_FAILURE() << "no error";
    } catch (const covsolve::Error& error) {
      EXPECT_EQ(error.fault(), c.fault);
      EXPECT_EQ(error.file(), c.path);
      EXPECT_EQ(error.system_error(), 0);
    }
    EXPECT_EQ(ReadFile(path), "7\n5\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
}

// The file before a NUL byte is not read in place of the one named.
TEST(SolutionFile, RefusesToReadANameWithANulByte) {
  using namespace std::string_literals;
  const std::string path = WriteTempFile("7\n5\n");
  try {
    covsolve::ReadSolution(path + "\0.other"s);
    ADD_FAILURE() << "no error";
  } catch (const covsolve::Error& error) {
    EXPECT_EQ(error.fault(), "the file name holds a NUL byte");
    EXPECT_EQ(error.system_error(), 0);
  }
}

TEST(Names, FormatsAndStatusesHaveTheirNames) {
  for (covsolve::Format format : {covsolve::Format::kAuto, covsolve::Format::kRow,
                                  covsolve::Format::kRail, covsolve::Format::kSteiner}) {
    EXPECT_EQ(covsolve::ParseFormat(covsolve::FormatName(format)), format);
  }
  EXPECT_THROW(covsolve::ParseFormat("orlib"), covsolve::Error);
  EXPECT_STREQ(covsolve::StatusName(covsolve::Status::kNoCover), "no cover");
  EXPECT_STREQ(covsolve::StatusName(covsolve::Status::kTimeLimit), "time limit");
  EXPECT_EQ(std::string(covsolve::Error("f.txt", 3, "bad").what()), "f.txt: line 3: bad");
  EXPECT_EQ(std::string(covsolve::Error("f.txt", 0, "bad").what()), "f.txt: bad");
  EXPECT_EQ(std::string(covsolve::Error("", 0, "bad").what()), "bad");
}
