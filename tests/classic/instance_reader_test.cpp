#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "support/batch_support.h"
#include "support/test_support.h"
#include "support/unprivileged_user.h"

namespace {

// 3 rows, 4 columns with costs 1 2 3 4; row 0 is covered by columns 0 and
// 1, row 1 by column 2, row 2 by columns 3 and 0.
constexpr const char* kExample = "3 4\n1 2 3 4\n2 1 2\n1 3\n2 4 1\n";

using Lists = std::vector<std::vector<int>>;

// The instance part of GS in plain containers, 0-based as GS holds it.
struct Incidence {
  int rows, cols;
  std::vector<float> cost;
  std::vector<int> row_num_ones;
  Lists row_cols;
  Lists matrix;
  std::vector<int> col_num_ones;
  Lists col_rows;
};

const Incidence kExampleIncidence = {
    3, 4, {1, 2, 3, 4}, {2, 1, 2}, {{0, 1}, {2}, {3, 0}},
    {{1, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}, {2, 1, 1, 1}, {{0, 2}, {0}, {1}, {2}},
};

std::vector<int> Ints(const int* array, int count) { return {array, array + count}; }

std::vector<int> Identity(int count) {
  std::vector<int> ids(count);
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}

Lists ListsOf(int* const* arrays, const int* counts, int count) {
  Lists lists;
  for (int i = 0; i < count; i++) lists.push_back(Ints(arrays[i], counts[i]));
  return lists;
}

void ExpectIncidence(const Incidence& want) {
  ASSERT_EQ(GS.NumRow, want.rows);
  ASSERT_EQ(GS.NumCol, want.cols);
  EXPECT_EQ(std::vector<float>(GS.Cost, GS.Cost + GS.NumCol), want.cost);
  EXPECT_EQ(Ints(GS.RowNumOnes, GS.NumRow), want.row_num_ones);
  EXPECT_EQ(ListsOf(GS.RowCols, GS.RowNumOnes, GS.NumRow), want.row_cols);
  const std::vector<int> full_rows(GS.NumRow, GS.NumCol);
  EXPECT_EQ(ListsOf(GS.Matrix, full_rows.data(), GS.NumRow), want.matrix);
  EXPECT_EQ(Ints(GS.ColNumOnes, GS.NumCol), want.col_num_ones);
  EXPECT_EQ(ListsOf(GS.ColRows, GS.ColNumOnes, GS.NumCol), want.col_rows);
  EXPECT_EQ(Ints(GS.RowIds, GS.NumRow), Identity(GS.NumRow));
  EXPECT_EQ(Ints(GS.ColIds, GS.NumCol), Identity(GS.NumCol));
}

// What every successful read leaves in the working part: all rows and
// columns active, no list filled, nothing fixed, the lengths set.
void ExpectFreshWorkingPart() {
  const int rows = GS.NumRow;
  const int cols = GS.NumCol;
  EXPECT_EQ(Ints(GS.ActiveRows, GS.NumActiveRows), Identity(rows));
  EXPECT_EQ(Ints(GS.ActiveCols, GS.NumActiveCols), Identity(cols));
  EXPECT_EQ(GS.NumPosCols, 0);
  EXPECT_EQ(GS.NumLagrCols, 0);
  EXPECT_EQ(GS.NumSolCols, 0);
  EXPECT_EQ(Ints(GS.IsFixed, cols), std::vector<int>(cols, 0));
  EXPECT_EQ(Ints(GS.FixedTo, cols), std::vector<int>(cols, 0));
  EXPECT_EQ(GS.RedCostDim, cols);
  EXPECT_EQ(GS.SubGradDim, rows);
  EXPECT_EQ(GS.PenaltyDim, rows);
  EXPECT_EQ(GS.RowFixedCoveredDim, rows);
  for (void* array : {static_cast<void*>(GS.RedCost), static_cast<void*>(GS.SubGrad),
                      static_cast<void*>(GS.Penalty), static_cast<void*>(GS.PosCols),
                      static_cast<void*>(GS.LagrCols), static_cast<void*>(GS.SolCols),
                      static_cast<void*>(GS.RowFixedCovered)}) {
    EXPECT_NE(array, nullptr);
  }
}

void ExpectGSEmpty() {
  EXPECT_EQ(GS.Cost, nullptr);
  EXPECT_EQ(GS.RowCols, nullptr);
  EXPECT_EQ(GS.RowNumOnes, nullptr);
  EXPECT_EQ(GS.ColRows, nullptr);
  EXPECT_EQ(GS.ColNumOnes, nullptr);
  EXPECT_EQ(GS.Matrix, nullptr);
  EXPECT_EQ(GS.NumCol, 0);
  EXPECT_EQ(GS.NumRow, 0);
  EXPECT_EQ(GS.ColIds, nullptr);
  EXPECT_EQ(GS.RowIds, nullptr);
  EXPECT_EQ(GS.RedCost, nullptr);
  EXPECT_EQ(GS.RedCostDim, 0);
  EXPECT_EQ(GS.SubGrad, nullptr);
  EXPECT_EQ(GS.SubGradDim, 0);
  EXPECT_EQ(GS.Penalty, nullptr);
  EXPECT_EQ(GS.PenaltyDim, 0);
  EXPECT_EQ(GS.PosCols, nullptr);
  EXPECT_EQ(GS.NumPosCols, 0);
  EXPECT_EQ(GS.LagrCols, nullptr);
  EXPECT_EQ(GS.NumLagrCols, 0);
  EXPECT_EQ(GS.SolCols, nullptr);
  EXPECT_EQ(GS.NumSolCols, 0);
  EXPECT_EQ(GS.ActiveCols, nullptr);
  EXPECT_EQ(GS.NumActiveCols, 0);
  EXPECT_EQ(GS.ActiveRows, nullptr);
  EXPECT_EQ(GS.NumActiveRows, 0);
  EXPECT_EQ(GS.FixedTo, nullptr);
  EXPECT_EQ(GS.IsFixed, nullptr);
  EXPECT_EQ(GS.RowFixedCovered, nullptr);
  EXPECT_EQ(GS.RowFixedCoveredDim, 0);
}

struct ReadOutcome {
  int result;
  std::string output;
};

ReadOutcome ReadFile(const std::string& path) {
  BeginCapture();
  const int result = Leggi(path.c_str());
  return {result, EndCapture()};
}

}  // namespace

TEST(Leggi, ReadsTheExampleWithAllRowsAndColumnsActive) {
  ReleaseGSAtExit release;
  const ReadOutcome read = ReadFile(WriteTempFile(kExample));

  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.output, "");
  ExpectIncidence(kExampleIncidence);
  EXPECT_EQ(Ints(GS.ActiveRows, GS.NumActiveRows), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Ints(GS.ActiveCols, GS.NumActiveCols), (std::vector<int>{0, 1, 2, 3}));
  ExpectFreshWorkingPart();
}

// The dense matrix and the column lists hold each covered (row, column)
// pair once; the row lists keep the file's columns as listed, repeats and
// order included.
TEST(Leggi, BuildsTheRowListsTheMatrixAndTheColumnLists) {
  const struct {
    const char* what;
    const char* text;
    Incidence want;
  } cases[] = {
      {"a row with no column, a column in no row", "3 3\n5 6 7\n1 1\n0\n2 3 1\n",
       {3, 3, {5, 6, 7}, {1, 0, 2}, {{0}, {}, {2, 0}},
        {{1, 0, 0}, {0, 0, 0}, {1, 0, 1}}, {2, 0, 1}, {{0, 2}, {}, {2}}}},
      {"a row listing a column twice", "2 3\n1 1 1\n3 2 3 2\n1 2\n",
       {2, 3, {1, 1, 1}, {3, 1}, {{1, 2, 1}, {1}},
        {{0, 1, 1}, {0, 1, 0}}, {0, 2, 1}, {{}, {0, 1}, {0}}}},
      {"large costs and a sign", "1 2\n2147483647 +3\n1 2\n",
       {1, 2, {2147483647.0f, 3}, {1}, {{1}}, {{0, 1}}, {0, 1}, {{}, {0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.text));
    ExpectIncidence(c.want);
    ExpectFreshWorkingPart();
  }
}

TEST(Leggi, LineLayoutMakesNoDifference) {
  const char* layouts[] = {
      "3 4 1 2 3 4 2 1 2 1 3 2 4 1",
      "3\n4\n1\n2\n3\n4\n2\n1\n2\n1\n3\n2\n4\n1\n",
      "\t3\t4\n\n1\t2 \t3\t4\r\n2 1\n2 1 3\n2\n4 1\n\n  \t\n",
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(text));
    ExpectIncidence(kExampleIncidence);
    ExpectFreshWorkingPart();
  }
}

// A file of gzip data is read as the text it unpacks to.
TEST(Leggi, ReadsAGzippedFileAsItsText) {
  const std::string path = WriteTempFile("");
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string text = kExample;
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
            static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
  ReleaseGSAtExit release;

  const ReadOutcome read = ReadFile(path);

  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.output, "");
  ExpectIncidence(kExampleIncidence);
  ExpectFreshWorkingPart();
}

TEST(Leggi, InstancesWithoutRowsOrColumnsReadAndRelease) {
  const struct {
    const char* text;
    int rows, cols;
  } cases[] = {{"0 0\n", 0, 0}, {"0 3\n4 5 6\n", 0, 3}, {"2 0\n0\n0\n", 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ReleaseGSAtExit release;
    ASSERT_TRUE(LoadInstanceText(c.text));
    EXPECT_EQ(GS.NumRow, c.rows);
    EXPECT_EQ(GS.NumCol, c.cols);
    EXPECT_EQ(Ints(GS.RowNumOnes, GS.NumRow), std::vector<int>(c.rows, 0));
    EXPECT_EQ(Ints(GS.ColNumOnes, GS.NumCol), std::vector<int>(c.cols, 0));
    ExpectFreshWorkingPart();
  }
}

// Each fault is reported once, naming the file and the value (numbered from
// 1 as in the file), and nothing of the file is kept.
TEST(Leggi, RejectsAMalformedFileWithOneMessage) {
  const std::string long_number(50, '9');
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"", "the number of rows is missing: the file ends early"},
      {"3", "the number of columns is missing: the file ends early"},
      {"3 4\n1 2 3", "the cost of column 4 is missing: the file ends early"},
      {"1 2\n1 2.5\n1 1\n", "the cost of column 2 is not a decimal integer: \"2.5\""},
      {"abc 4\n", "the number of rows is not a decimal integer: \"abc\""},
      {"1 1\n1\n12x 1\n", "the column count of row 1 is not a decimal integer: \"12x\""},
      {"1 1\n-\n", "the cost of column 1 is not a decimal integer: \"-\""},
      {"1 1\n2147483648\n", "the cost of column 1 does not fit an int: \"2147483648\""},
      {"1 1\n-2147483649\n", "the cost of column 1 does not fit an int: \"-2147483649\""},
      {"1 " + long_number,
       "the number of columns does not fit an int: \"" + long_number.substr(0, 40) + "...\""},
      {"-1 2\n", "the number of rows is negative: -1"},
      {"2 -3\n", "the number of columns is negative: -3"},
      {"2 1\n1\n1 1\n-1\n", "the column count of row 2 is negative: -1"},
      {"2 2\n1 1\n1 1\n", "the column count of row 2 is missing: the file ends early"},
      {"2 2\n1 1\n1 1\n2 1\n", "column 2 of row 2 is missing: the file ends early"},
      {"2 2\n1 1\n1 1\n1 0\n", "column 1 of row 2 is 0, outside 1 ... 2"},
      {"2 2\n1 1\n1 1\n2 1 3\n", "column 2 of row 2 is 3, outside 1 ... 2"},
      {"1 0\n1 1\n", "column 1 of row 1 is 1, outside 1 ... 0"},
      {"2000000000 1\n1\n1 1\n", "the column count of row 2 is missing: the file ends early"},
      {"1 2000000000\n1 2\n", "the cost of column 3 is missing: the file ends early"},
      {std::string(kExample) + "5\n", "unexpected text after the last row: \"5\""},
      {std::string(kExample) + "  end of file", "unexpected text after the last row: \"end\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = WriteTempFile(c.text);

    const ReadOutcome read = ReadFile(path);

    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.output, "\n" + path + ": " + c.fault + "\n");
    ExpectGSEmpty();
  }
}

// A bad token reaches the console quoted: printable ASCII as it is, every
// other byte as \xNN, so that terminal escapes in a file do nothing and a
// NUL does not cut the quote short; only its first 40 bytes are shown, then
// "...". The whole message is printable ASCII.
TEST(Leggi, QuotesBadTokensSafely) {
  const std::string nul_inside("1 1\n12\0ab\n1 1\n", 15);
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"1 1\n\x1B]0;pwned\x07\x1B[2J\n1 1\n",
       "the cost of column 1 is not a decimal integer: \"\\x1B]0;pwned\\x07\\x1B[2J\""},
      {nul_inside, "the cost of column 1 is not a decimal integer: \"12\\x00ab\""},
      {"1 1\n5\n1 \xE8\xFF\x7F\n",
       "column 1 of row 1 is not a decimal integer: \"\\xE8\\xFF\\x7F\""},
      {"1 1\n" + std::string(40, 'a') + "\n", "the cost of column 1 is not a decimal integer: \"" +
                                               std::string(40, 'a') + "\""},
      {"1 1\n" + std::string(41, 'a') + "\n", "the cost of column 1 is not a decimal integer: \"" +
                                               std::string(40, 'a') + "...\""},
      {"1 1\n" + std::string(39, 'a') + "\x01\x02\n",
       "the cost of column 1 is not a decimal integer: \"" + std::string(39, 'a') + "\\x01...\""},
      {std::string(kExample) + "\x1B[2J", "unexpected text after the last row: \"\\x1B[2J\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string path = WriteTempFile(c.text);

    const ReadOutcome read = ReadFile(path);

    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.output, "\n" + path + ": " + c.fault + "\n");
    for (const char byte : read.output) {
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << static_cast<int>(byte);
    }
    ExpectGSEmpty();
  }
}

// The list form holds the file's integers as they are, before any
// conversion (a cost of 2^24 + 1 stays odd), and each row's columns 0-based
// as listed, order and repeats kept.
TEST(ReadInstanceLists, KeepsTheFileIntegersAndTheRowsAsListed) {
  const struct {
    const char* text;
    std::vector<int> costs;
    std::vector<std::vector<int>> rows;
  } cases[] = {
      {kExample, {1, 2, 3, 4}, {{0, 1}, {2}, {3, 0}}},
      {"2 3\n16777217 2147483647 -5\n3 2 3 2\n0\n", {16777217, 2147483647, -5}, {{1, 2, 1}, {}}},
      {"0 2\n0 -2147483648\n", {0, -2147483647 - 1}, {}},
      {"2 0\n0\n0\n", {}, {{}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TInstanceLists instance = {};
    BeginCapture();
    const int read = ReadInstanceLists(WriteTempFile(c.text).c_str(), &instance);
    EXPECT_EQ(EndCapture(), "");
    ASSERT_EQ(read, 1);

    ASSERT_EQ(instance.NumCol, static_cast<int>(c.costs.size()));
    ASSERT_EQ(instance.NumRow, static_cast<int>(c.rows.size()));
    EXPECT_EQ(Ints(instance.Cost, instance.NumCol), c.costs);
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < instance.NumRow; r++) {
      rows.push_back(Ints(instance.RowColumn + instance.RowStart[r],
                          static_cast<int>(RowLength(instance, r))));
    }
    EXPECT_EQ(rows, c.rows);
    FreeInstanceLists(&instance);
    EXPECT_EQ(instance.Cost, nullptr);
    EXPECT_EQ(instance.RowStart, nullptr);
  }
}

TEST(ReadInstanceLists, LeavesTheRecordEmptyWhenTheFileIsTurnedDown) {
  for (const char* text : {"3 4\n1 2 3", "1 1\n1\n1 2\n", "1 1\n1\n1 1\n9\n"}) {
    SCOPED_TRACE(text);
    TInstanceLists instance = {};
    instance.NumRow = 7;  // whatever it held before
    BeginCapture();
    const int read = ReadInstanceLists(WriteTempFile(text).c_str(), &instance);
    EndCapture();

    EXPECT_EQ(read, 0);
    EXPECT_EQ(instance.NumRow, 0);
    EXPECT_EQ(instance.NumCol, 0);
    EXPECT_EQ(instance.Cost, nullptr);
    EXPECT_EQ(instance.RowStart, nullptr);
    EXPECT_EQ(instance.RowColumn, nullptr);
  }
}

// A missing file keeps its message, with no line end; any other file that
// cannot be opened is named with the system's reason. open() takes a folder
// and only the first read fails, which is still an open failure.
TEST(Leggi, AFileThatCannotBeOpenedIsNamedWithItsReason) {
  const std::string folder = WriteTempFolder();
  const std::string regular = WriteTempFile("1 1\n1\n1 1\n");
  ASSERT_EQ(symlink("loop.txt", (folder + "/loop.txt").c_str()), 0);
  ASSERT_EQ(symlink("absent.txt", (folder + "/dangling.txt").c_str()), 0);
  const struct {
    std::string path;
    std::string output;  // "" when the case does not apply
  } cases[] = {
      {folder + "/absent.txt", "il file non c'\xE8"},
      {folder + "/dangling.txt", "il file non c'\xE8"},
      {folder, "\n" + folder + ": the file cannot be opened: Is a directory\n"},
      {folder + "/loop.txt",
       "\n" + folder + "/loop.txt: the file cannot be opened: Too many levels of symbolic links\n"},
      {regular + "/inside.txt",
       "\n" + regular + "/inside.txt: the file cannot be opened: Not a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);

    const ReadOutcome read = ReadFile(c.path);

    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.output, c.output);
    ExpectGSEmpty();
  }
}

// A file that its reader may not read is named with the system's reason.
// Root reads any file, so the read runs as "nobody" when the tests run as
// root, in a child that drops the privileges.
TEST(LeggiDeathTest, AFileThisUserMayNotReadIsNamedWithItsReason) {
  // The folder and the one holding it let that user in, so that only the
  // file's own mode refuses it: a readable file beside it is read.
  const std::string folder = WriteTempFolder();
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder.substr(0, folder.rfind('/')).c_str(), 0755), 0);
  const std::string readable = folder + "/readable.txt";
  const std::string unreadable = folder + "/unreadable.txt";
  std::ofstream(readable) << "1 1\n1\n1 1\n";
  std::ofstream(unreadable) << "1 1\n1\n1 1\n";
  ASSERT_EQ(chmod(readable.c_str(), 0444), 0);
  ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  const std::string want = "\n" + unreadable + ": the file cannot be opened: Permission denied\n";
  EXPECT_EXIT(
      {
        if (getuid() == 0 && !BecomeNobody()) std::_Exit(2);
        const ReadOutcome read = ReadFile(unreadable);
        const bool refused = read.result == 0 && read.output == want;
        const bool beside = ReadFile(readable).result == 1;
        std::_Exit(refused && beside ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The release frees the arrays while the counts still hold the sizes and
// leaves the fields as they are; the next read replaces every one of them.
TEST(Leggi, AReleasedRecordTakesAnInstanceOfAnotherSize) {
  const struct {
    const char* text;
    Incidence want;
  } instances[] = {
      {kExample, kExampleIncidence},
      {"5 6\n1 1 1 1 1 9\n2 6 1\n1 2\n1 3\n1 4\n1 5\n",
       {5, 6, {1, 1, 1, 1, 1, 9}, {2, 1, 1, 1, 1}, {{5, 0}, {1}, {2}, {3}, {4}},
        {{1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0},
         {0, 0, 0, 0, 1, 0}},
        {1, 1, 1, 1, 1, 1}, {{0}, {1}, {2}, {3}, {4}, {0}}}},
      {"1 2\n7 8\n1 2\n", {1, 2, {7, 8}, {1}, {{1}}, {{0, 1}}, {0, 1}, {{}, {0}}}},
  };
  // Released by hand: the record must reach the next read as the release
  // leaves it. A failed read leaves it empty, so nothing leaks either way.
  for (const auto& instance : instances) {
    SCOPED_TRACE(instance.text);
    ASSERT_TRUE(LoadInstanceText(instance.text));
    ExpectIncidence(instance.want);
    ExpectFreshWorkingPart();

    DeleteGS();
    EXPECT_EQ(GS.NumRow, instance.want.rows);
    EXPECT_EQ(GS.NumCol, instance.want.cols);
  }
  GS = TGlobalS{};
}

TEST(ControllaDati, PrintsTheExampleAndReadsTwoKeys) {
  ReleaseGSAtExit release;
  ASSERT_TRUE(LoadInstanceText(kExample));
  FeedStdin("abc");

  BeginCapture();
  ControllaDati();
  const std::string output = EndCapture();

  EXPECT_EQ(output,
            "Array dei costi :\n1.000000\t2.000000\t3.000000\t4.000000\t"
            "\nMatrice zero uno:\n1 1 0 0 \n0 0 1 0 \n1 0 0 1 \n"
            "\nNumero uni per riga\n2\t1\t2\t"
            "\nMatrice NumUno per Row:\n0 1 \n2 \n3 0 \n"
            "\nMatrice NumUno per Col:\n0 2 \n0 \n1 \n2 \n"
            "\nLe colonne sono :\n0123"
            "\nLe righe sono :\n012");
  EXPECT_EQ(std::getchar(), 'c');
}

// Every OR-Library instance is read as an independent plain parse of the
// file says it should be.
class OrlibInstance : public testing::TestWithParam<const char*> {};

TEST_P(OrlibInstance, ReadsEveryRowAndColumnOfTheFile) {
  const std::string path = OrlibPath(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not in the shared data folder";

  std::ifstream file(path);
  int rows = 0;
  int cols = 0;
  ASSERT_TRUE(file >> rows >> cols);
  std::vector<float> cost(cols);
  for (float& c : cost) {
    int value = 0;
    ASSERT_TRUE(file >> value);
    c = static_cast<float>(value);
  }
  Lists row_cols(rows);
  std::set<std::pair<int, int>> pairs;
  long long listed = 0;
  for (int r = 0; r < rows; r++) {
    int count = 0;
    ASSERT_TRUE(file >> count);
    listed += count;
    row_cols[r].resize(count);
    for (int& column : row_cols[r]) {
      ASSERT_TRUE(file >> column);
      column -= 1;
      pairs.insert({r, column});
    }
  }

  ReleaseGSAtExit release;
  const ReadOutcome read = ReadFile(path);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.output, "");
  ASSERT_EQ(GS.NumRow, rows);
  ASSERT_EQ(GS.NumCol, cols);
  EXPECT_EQ(std::vector<float>(GS.Cost, GS.Cost + cols), cost);
  EXPECT_EQ(ListsOf(GS.RowCols, GS.RowNumOnes, rows), row_cols);
  EXPECT_EQ(std::accumulate(GS.RowNumOnes, GS.RowNumOnes + rows, 0LL), listed);
  EXPECT_EQ(std::accumulate(GS.ColNumOnes, GS.ColNumOnes + cols, 0LL),
            static_cast<long long>(pairs.size()));
  std::set<std::pair<int, int>> in_columns;
  for (int c = 0; c < cols; c++) {
    for (int j = 0; j < GS.ColNumOnes[c]; j++) {
      in_columns.insert({GS.ColRows[c][j], c});
      if (j > 0) {
        EXPECT_LT(GS.ColRows[c][j - 1], GS.ColRows[c][j]) << "column " << c;
      }
    }
  }
  EXPECT_EQ(in_columns, pairs);
  long long ones = 0;
  for (int r = 0; r < rows; r++) ones += std::accumulate(GS.Matrix[r], GS.Matrix[r] + cols, 0LL);
  EXPECT_EQ(ones, static_cast<long long>(pairs.size()));
  ExpectFreshWorkingPart();
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, OrlibInstance,
    testing::Values("scp41.txt", "scp42.txt", "scp43.txt", "scp44.txt", "scp45.txt",
                    "scp46.txt", "scp47.txt", "scp48.txt", "scp49.txt", "scp410.txt",
                    "scp51.txt", "scp52.txt", "scp53.txt", "scp54.txt", "scp55.txt",
                    "scp56.txt", "scp57.txt", "scp58.txt", "scp59.txt", "scp510.txt",
                    "scp61.txt", "scp62.txt", "scp63.txt", "scp64.txt", "scp65.txt"),
    [](const testing::TestParamInfo<const char*>& info) {
      std::string name = info.param;
      return name.substr(0, name.find('.'));
    });
