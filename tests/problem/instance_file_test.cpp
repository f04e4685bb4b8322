#include "problem/instance_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace covsolve::internal {
namespace {

using RowLists = std::vector<std::vector<int>>;

// An instance in plain containers: what InstanceLists should hold.
struct Instance {
  int rows = 0;
  int cols = 0;
  std::vector<int> costs;
  RowLists row_cols;  // 0-based
};

bool operator==(const Instance& a, const Instance& b) {
  return a.rows == b.rows && a.cols == b.cols && a.costs == b.costs && a.row_cols == b.row_cols;
}

std::ostream& operator<<(std::ostream& out, const Instance& instance) {
  out << instance.rows << " x " << instance.cols << ", costs";
  for (const int cost : instance.costs) out << ' ' << cost;
  for (const std::vector<int>& row : instance.row_cols) {
    out << " |";
    for (const int col : row) out << ' ' << col;
  }
  return out;
}

// The lists as an Instance, checking on the way that they are well formed.
Instance InstanceOf(const InstanceLists& lists) {
  Instance instance;
  instance.rows = lists.num_rows;
  instance.cols = lists.num_cols;
  instance.costs = lists.costs;
  EXPECT_EQ(lists.costs.size(), static_cast<std::size_t>(lists.num_cols));
  EXPECT_EQ(lists.row_start.size(), static_cast<std::size_t>(lists.num_rows) + 1);
  if (lists.row_start.empty()) return instance;
  EXPECT_EQ(lists.row_start.front(), 0u);
  EXPECT_EQ(lists.row_start.back(), lists.row_cols.size());
  for (int r = 0; r < lists.num_rows; r++) {
    instance.row_cols.emplace_back(lists.row_cols.begin() + lists.row_start[r],
                                   lists.row_cols.begin() + lists.row_start[r + 1]);
  }
  return instance;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `content` compressed by zlib's gzip writer.
std::string Gzipped(const std::string& content) {
  const std::string path = WriteTempFile("");
  gzFile file = gzopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "";
  EXPECT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
            static_cast<int>(content.size()));
  EXPECT_EQ(gzclose(file), Z_OK);
  return ReadBytes(path);
}

// `content` compressed as two gzip members, split at byte `split`, with an
// empty member between them: gzip's own tools write such files when they
// append (`gzip -c more >> file.gz`).
std::string GzippedInMembers(const std::string& content, std::size_t split) {
  return Gzipped(content.substr(0, split)) + Gzipped("") + Gzipped(content.substr(split));
}

// The fault that reading `path` in `format` throws; fails the test when the
// file is read.
FileFault FaultOf(const std::string& path, Format format, const ReadControl& control = {}) {
  try {
    const InstanceLists lists = ReadInstanceFile(path, format, control);
    ADD_FAILURE() << path << " was read as " << InstanceOf(lists);
  } catch (const FileFault& fault) {
    return fault;
  }
  return FileFault(FileFaultKind::kMalformed, path, 0, "(read)");
}

std::string SharedPath(const std::string& folder, const std::string& file_name) {
  const std::string path = std::string(COVSOLVE_SHARED_DIR) + "/" + folder + "/" + file_name;
  return access(path.c_str(), R_OK) == 0 ? path : "";
}

// 4 rows, 5 columns, every cost 1 (so the Steiner format can hold it too),
// each row three columns, listed ascending as a rail file lists them.
const Instance kSmall = {4, 5, {1, 1, 1, 1, 1}, {{0, 1, 2}, {1, 3, 4}, {0, 2, 4}, {2, 3, 4}}};

const struct {
  Format format;
  const char* text;
} kSmallFiles[] = {
    {Format::kRow, "4 5\n1 1 1 1 1\n3 1 2 3\n3 2 4 5\n3 1 3 5\n3 3 4 5\n"},
    {Format::kRail, "4 5\n1 2 1 3\n1 2 1 2\n1 3 1 3 4\n1 2 2 4\n1 3 2 3 4\n"},
    {Format::kSteiner, "5 4\n1 2 3\n2 4 5\n1 3 5\n3 4 5\n"},
};

// What reading `path` in `format` gives, as text: the instance, or the
// fault's text (which names no line).
std::string OutcomeOf(const std::string& path, Format format) {
  std::ostringstream outcome;
  try {
    outcome << InstanceOf(ReadInstanceFile(path, format));
  } catch (const FileFault& fault) {
    outcome << "fault: " << fault.text();
  }
  return outcome.str();
}

constexpr Format kNamedFormats[] = {Format::kRow, Format::kRail, Format::kSteiner};

// `text` with each line end a blank: the same numbers, with no layout.
std::string OnOneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

TEST(Format, NamesRoundTrip) {
  for (const Format format :
       {Format::kAuto, Format::kRow, Format::kRail, Format::kSteiner}) {
    Format parsed = Format::kAuto;
    ASSERT_TRUE(ParseFileFormat(FileFormatName(format), &parsed)) << FileFormatName(format);
    EXPECT_EQ(parsed, format);
  }
  for (const char* name : {"", "Row", "rows", "gzip", "steiner "}) {
    Format parsed = Format::kRail;
    EXPECT_FALSE(ParseFileFormat(name, &parsed)) << name;
    EXPECT_EQ(parsed, Format::kRail);
  }
}

// One instance written in each format, plain, gzipped, and gzipped in
// several members, read in its format and in kAuto: the same lists every
// time, and kAuto finds the format that was written.
TEST(ReadInstanceFile, ReadsOneInstanceAlikeInEveryFormatPlainOrGzipped) {
  for (const auto& file : kSmallFiles) {
    const std::string text = file.text;
    const struct {
      const char* how;
      std::string bytes;
    } forms[] = {
        {"plain", text},
        {"gzip", Gzipped(text)},
        {"gzip members split at a line end", GzippedInMembers(text, text.find('\n') + 1)},
        {"gzip members split halfway", GzippedInMembers(text, text.size() / 2)},
    };
    for (const auto& form : forms) {
      const std::string path = WriteTempFile(form.bytes);
      for (const Format asked : {file.format, Format::kAuto}) {
        SCOPED_TRACE(std::string(FileFormatName(file.format)) + ", " + form.how + ", read as " +
                     FileFormatName(asked));

        const InstanceLists lists = ReadInstanceFile(path, asked);

        EXPECT_EQ(InstanceOf(lists), kSmall);
        EXPECT_EQ(lists.format, file.format);
        if (asked == Format::kAuto) {
          EXPECT_EQ(lists.detection,
                    std::string("the file fits the ") + FileFormatName(file.format) +
                        " format alone");
        }
      }
    }
  }
}

// Costs as written, repeats kept, rows and columns that nothing lists (more
// of them than the file has values, too), a rail file's columns filed into
// its rows in ascending order, and numbers written with a sign or leading
// zeros.
TEST(ReadInstanceFile, TurnsEachFormatIntoRows) {
  const std::string zeros(70, '0');
  const struct {
    Format format;
    std::string text;
    Instance want;
  } cases[] = {
      {Format::kRow, "2 3\n16777217 2147483647 -5\n3 2 3 2\n0\n",
       {2, 3, {16777217, 2147483647, -5}, {{1, 2, 1}, {}}}},
      {Format::kRow, "1 2\n+7 -2147483648\n1 " + zeros + "2\n",
       {1, 2, {7, -2147483647 - 1}, {{1}}}},
      {Format::kRow, "0 0", {0, 0, {}, {}}},
      {Format::kRail, "3 3\n7 2 3 1\n8 0\n9 3 2 3 2\n",
       {3, 3, {7, 8, 9}, {{0}, {2, 2}, {0, 2}}}},
      {Format::kRail, "3 1\n-5 1 2\n", {3, 1, {-5}, {{}, {0}, {}}}},
      {Format::kRail, "2 0\n", {2, 0, {}, {{}, {}}}},
      {Format::kSteiner, "4 2\n4 1 2\n2 2 3\n", {2, 4, {1, 1, 1, 1}, {{3, 0, 1}, {1, 1, 2}}}},
      {Format::kSteiner, "2 0", {0, 2, {1, 1}, {}}},
      // Counts that no list bounds, beyond the file's values but within 2^20.
      {Format::kSteiner, "7 1\n1 2 3\n", {1, 7, {1, 1, 1, 1, 1, 1, 1}, {{0, 1, 2}}}},
      {Format::kSteiner, "45 0\n", {0, 45, std::vector<int>(45, 1), {}}},
      {Format::kRail, "8 1\n5 1 1\n", {8, 1, {5}, {{0}, {}, {}, {}, {}, {}, {}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FileFormatName(c.format)) + ": " + c.text);

    const InstanceLists lists = ReadInstanceFile(WriteTempFile(c.text), c.format);

    EXPECT_EQ(InstanceOf(lists), c.want);
    EXPECT_EQ(lists.format, c.format);
  }
}

// The members of gzip data are one text: a number split across two members
// is one number, and a line across them one line.
TEST(ReadInstanceFile, JoinsTheTextOfGzipMembers) {
  const std::string text = "2 3\n16777217 2147483647 -5\n3 2 3 2\n0\n";
  const Instance want = {2, 3, {16777217, 2147483647, -5}, {{1, 2, 1}, {}}};
  for (std::size_t split = 0; split <= text.size(); split++) {
    SCOPED_TRACE("split at byte " + std::to_string(split));
    const std::string path = WriteTempFile(GzippedInMembers(text, split));

    EXPECT_EQ(InstanceOf(ReadInstanceFile(path, Format::kRow)), want);

    const FileFault fault =
        FaultOf(WriteTempFile(GzippedInMembers(text + "7\n", split)), Format::kRow);
    EXPECT_EQ(fault.line(), 5);
    EXPECT_EQ(fault.text(), "unexpected text after the last row: \"7\"");
  }
}

// A rail file's rows and a Steiner file's columns, which no list bounds,
// are taken up to 2^20 whatever the file holds (past it, see the faults).
TEST(ReadInstanceFile, TakesUnlistedRowsOrColumnsUpTo2To20) {
  constexpr int kMost = 1 << 20;
  const std::string text = std::to_string(kMost) + " 0\n";

  const InstanceLists rail = ReadInstanceFile(WriteTempFile(text), Format::kRail);
  EXPECT_EQ(rail.num_rows, kMost);
  EXPECT_EQ(rail.row_start, std::vector<std::size_t>(kMost + 1, 0));

  const InstanceLists steiner = ReadInstanceFile(WriteTempFile(text), Format::kSteiner);
  EXPECT_EQ(steiner.num_cols, kMost);
  EXPECT_EQ(steiner.costs, std::vector<int>(kMost, 1));
}

// With kAuto a file that fits several formats, which read different
// instances from it, is turned down, naming them, when nothing tells them
// apart: neither the line layout nor the row format being among them. When
// they all read the same instance, there is nothing to choose and it is
// read.
TEST(ReadInstanceFile, AsksForTheFormatWhenSeveralFitAndDiffer) {
  // Rail: 3 rows, column 1 costs 2 and covers row 2. Steiner: 3 columns,
  // one row of columns 2, 1 and 2. Row: column 1 of row 1 is 2, outside
  // 1 ... 1.
  const std::string path = WriteTempFile("3 1\n2 1 2\n");
  const FileFault fault = FaultOf(path, Format::kAuto);
  const std::string text =
      "the file fits the rail and steiner formats alike: name the format to read it in";
  EXPECT_EQ(fault.kind(), FileFaultKind::kAmbiguous);
  EXPECT_EQ(fault.line(), 0);
  EXPECT_EQ(fault.text(), text);
  EXPECT_EQ(std::string(fault.what()), path + ": " + text);

  const struct {
    const char* text;
    const char* detection;
  } alike[] = {
      {"1 1\n5\n1 1\n", "the file fits the row and rail formats, which read it alike"},
      {"0 0\n", "the file fits the row, rail and steiner formats, which read it alike"},
      {"1 1\n1\n1 1\n", "the file fits the row, rail and steiner formats, which read it alike"},
  };
  for (const auto& c : alike) {
    SCOPED_TRACE(c.text);
    const InstanceLists lists = ReadInstanceFile(WriteTempFile(c.text), Format::kAuto);
    EXPECT_EQ(lists.format, Format::kRow);
    EXPECT_EQ(lists.detection, c.detection);
  }
}

// Of several formats that fit and differ, kAuto takes the one whose line
// layout the file has alone (each row's count at the start of a line in a
// row file, each column's cost in a rail file, each row in a Steiner
// file), and else the row format. Named, a format reads the same files
// whatever their lines.
TEST(ReadInstanceFile, TellsFormatsThatFitApartByTheLineLayout) {
  const struct {
    const char* text;
    Format format;
    const char* detection;
  } cases[] = {
      // A vertex cover laid out as randinst writes it.
      {"2 2\n20 2\n2\n2 1\n2\n2 1\n", Format::kRow,
       "the file fits the row and rail formats, and its line layout is the row format's alone"},
      {"2 2\n3 1 1\n2 0\n", Format::kRail,
       "the file fits the row and rail formats, and its line layout is the rail format's alone"},
      {"2 2\n1 1\n1 2\n1 1\n", Format::kRow,
       "the file fits the row, rail and steiner formats, and its line layout is the row format's "
       "alone"},
      // Either layout fits, or neither does.
      {"1 2\n0 0\n2 1 1\n", Format::kRow,
       "the file fits the row and rail formats; its line layout singles out none, so the row "
       "format is taken"},
      {"2 2 3 1 1 2 0\n", Format::kRow,
       "the file fits the row and rail formats; its line layout singles out none, so the row "
       "format is taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = WriteTempFile(c.text);

    const InstanceLists lists = ReadInstanceFile(path, Format::kAuto);

    EXPECT_EQ(lists.format, c.format);
    EXPECT_EQ(lists.detection, c.detection);
    const std::string one_line = WriteTempFile(OnOneLine(c.text));
    for (const Format named : kNamedFormats) {
      EXPECT_EQ(OutcomeOf(path, named), OutcomeOf(one_line, named)) << FileFormatName(named);
    }
  }
}

// A file that the row format reads as a row file cut short (its numbers
// end with every value before valid) is refused with the row format's
// fault and a note of the format that would read it, unless its layout is
// plainly that format's and not the row format's. When no format reads a
// file, the fault said is the row format's, unless the layout is plainly
// another's (a rail or Steiner file cut short gets its own format's fault).
TEST(ReadInstanceFile, SaysTheRowFaultOfAFileUnlessItsLayoutIsAnothersFormat) {
  const char* const no_other =
      " (read as row: no format reads the file, and its line layout is not another format's)";
  const struct {
    std::string text;
    long long line;
    std::string fault;
  } cases[] = {
      // A row file with its last two rows cut off, which rail reads whole.
      {"6 2\n7 7\n2 1 2\n1 1\n2 1 2\n2 1 2\n", 6,
       "the column count of row 5 is missing: the file ends early (read as row: the file reads as "
       "a row file cut short, and the rail format would read it whole)"},
      {"6 2 7 7 2 1 2 1 1 2 1 2 2 1 2\n", 1,
       "the column count of row 5 is missing: the file ends early (read as row: the file reads as "
       "a row file cut short, and the rail format would read it whole)"},
      {"3 1\n3 1 1\n", 2,
       "the column count of row 2 is missing: the file ends early (read as row: the file reads as "
       "a row file cut short, and the rail or steiner format would read it whole)"},
      // A count of -2 on line 5, where the rail format reads further.
      {"3 4\n1 1 1 1\n1\n2\n-2\n", 5,
       std::string("the column count of row 2 is negative: -2") + no_other},
      {"2 2\n1 1\n1 1\n1 3\n", 4,
       std::string("column 1 of row 2 is 3, outside 1 ... 2") + no_other},
      {"", 1, std::string("the number of rows is missing: the file ends early") + no_other},
      {"3 4\n1 x\n", 2,
       std::string("the cost of column 2 is not a decimal integer: \"x\"") + no_other},
      // Rail and Steiner files cut short or broken.
      {"3 2\n1 2 1 3\n1 1 4\n", 3,
       "row 1 of column 2 is 4, outside 1 ... 3 (read as rail: no format reads the file, and its "
       "line layout is the rail format's)"},
      {"3 5\n1 2 1 3\n1 1 2\n2 1\n", 4,
       "row 1 of column 3 is missing: the file ends early (read as rail: no format reads the "
       "file, and its line layout is the rail format's)"},
      {"3 2\n1 2 3\n1 2\n", 3,
       "column 3 of row 2 is missing: the file ends early (read as steiner: no format reads the "
       "file, and its line layout is the steiner format's)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = WriteTempFile(c.text);

    const FileFault fault = FaultOf(path, Format::kAuto);

    EXPECT_EQ(fault.kind(), FileFaultKind::kMalformed);
    EXPECT_EQ(fault.line(), c.line);
    EXPECT_EQ(fault.text(), c.fault);
  }

  // Cut short where the layout is plainly the Steiner format's: read so.
  const InstanceLists steiner = ReadInstanceFile(WriteTempFile("3 2\n1 2 3\n1 1 2\n"),
                                                 Format::kAuto);
  EXPECT_EQ(steiner.format, Format::kSteiner);
  EXPECT_EQ(steiner.detection, "the file fits the steiner format alone");
}

// Each fault names the value, numbered from 1 as the file counts, and the
// line where its token starts; a value missing at the end of the file is
// on the file's last line. The row format's texts are those that the batch
// has always printed. A count of the header that no list bounds may pass
// 2^20 only within the file's number of values.
TEST(ReadInstanceFile, NamesTheValueAndTheLineOfEachFault) {
  std::string spread = "1 100\n";  // 100 costs on every other line, then row 1
  for (int c = 0; c < 100; c++) spread += "1\n\n";
  spread += "1 200\n";
  const std::string long_word(100, 'a');
  const struct {
    Format format;
    std::string text;
    long long line;
    std::string fault;
  } cases[] = {
      {Format::kRow, "", 1, "the number of rows is missing: the file ends early"},
      {Format::kRow, "3", 1, "the number of columns is missing: the file ends early"},
      {Format::kRow, "3 4\n1 2 3\n", 2, "the cost of column 4 is missing: the file ends early"},
      {Format::kRow, "3 4\n1 2 3\n\n\n", 4,
       "the cost of column 4 is missing: the file ends early"},
      {Format::kRow, "1000000000 1000000000\n1 2 3\n", 2,
       "the cost of column 4 is missing: the file ends early"},
      {Format::kRow, "1 2\n1 2.5\n1 1\n", 2,
       "the cost of column 2 is not a decimal integer: \"2.5\""},
      {Format::kRow, "1 1\n\n99999999999\n", 3,
       "the cost of column 1 does not fit an int: \"99999999999\""},
      {Format::kRow, "2 1\n1\n1 1\n-1\n", 4, "the column count of row 2 is negative: -1"},
      {Format::kRow, "2 2\n1 1\n1 1\n\n1 3\n", 5, "column 1 of row 2 is 3, outside 1 ... 2"},
      {Format::kRow, spread, 202, "column 1 of row 1 is 200, outside 1 ... 100"},
      {Format::kRow, "1 1\n1\n1 1\n  7\n", 4, "unexpected text after the last row: \"7\""},
      {Format::kRow, "1 1\n1\n1 1 +007\n", 3, "unexpected text after the last row: \"7\""},
      {Format::kRow, "1 1\n1\n1 1\nend\n", 4, "unexpected text after the last row: \"end\""},
      {Format::kRail, "3 2\n1 2 1 3\n", 2,
       "the cost of column 2 is missing: the file ends early"},
      {Format::kRail, "2 1\n1 2\n1", 3, "row 2 of column 1 is missing: the file ends early"},
      {Format::kRail, "3 2\n1 2 1 3\n1 -1\n", 3, "the row count of column 2 is negative: -1"},
      {Format::kRail, "3 2\n1 1 3\n2 2 1 4\n", 3, "row 2 of column 2 is 4, outside 1 ... 3"},
      {Format::kRail, "2 1\n1 2 1 \x1B[2J\n", 2,
       "row 2 of column 1 is not a decimal integer: \"\\x1B[2J\""},
      {Format::kRail, "3 1\n1 1 2\n5\n", 3, "unexpected text after the last column: \"5\""},
      {Format::kRail, "2000000000 1\n1 1 1\n", 1,
       "the number of rows is 2000000000, more than the 5 values that the file holds"},
      {Format::kSteiner, "3 2\n1 2 3\n1 2\n", 3,
       "column 3 of row 2 is missing: the file ends early"},
      {Format::kSteiner, "4 2\n1 2 3\n1 2 5\n", 3, "column 3 of row 2 is 5, outside 1 ... 4"},
      {Format::kSteiner, "3 -1\n", 1, "the number of rows is negative: -1"},
      {Format::kSteiner, "3 1\n1 2 " + long_word + "\n", 2,
       "column 3 of row 1 is not a decimal integer: \"" + long_word.substr(0, 40) + "...\""},
      {Format::kSteiner, "3 1\n1 2 3\n1\n", 3, "unexpected text after the last row: \"1\""},
      {Format::kSteiner, "2000000 0\n", 1,
       "the number of columns is 2000000, more than the 2 values that the file holds"},
      {Format::kSteiner, "1048577 1\n1 2 3\n", 1,
       "the number of columns is 1048577, more than the 5 values that the file holds"},
      {Format::kRail, "1048577 0\n", 1,
       "the number of rows is 1048577, more than the 2 values that the file holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FileFormatName(c.format)) + ": " + c.text.substr(0, 60));
    const std::string path = WriteTempFile(c.text);

    const FileFault fault = FaultOf(path, c.format);

    EXPECT_EQ(fault.kind(), FileFaultKind::kMalformed);
    EXPECT_EQ(fault.line(), c.line);
    EXPECT_EQ(fault.text(), c.fault);
    EXPECT_EQ(std::string(fault.what()),
              path + ": line " + std::to_string(c.line) + ": " + c.fault);
  }
}

// Compressed data that zlib turns down ends the read, whatever the format,
// and so do bytes after a member that are not another member (which zlib's
// gz* functions would drop unseen); the fault names the line that the read
// reached.
TEST(ReadInstanceFile, TurnsDownDamagedGzipData) {
  const std::string text = "3 4\n1 2 3 4\n2 1 2\n1 3\n2 4 1\n";
  const std::string whole = Gzipped(text);
  ASSERT_GT(whole.size(), 18u);
  std::string bad_check = whole;
  bad_check[whole.size() - 8] ^= 0x01;  // the CRC of the data, in the trailer
  std::string bad_method = whole;
  bad_method[2] = 9;  // deflate is method 8
  const std::string kNotGzipAfter = "bytes that are not gzip data follow the compressed data";
  const struct {
    std::string what;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"trailer cut", whole.substr(0, whole.size() - 8), "the gzip data ends early"},
      {"cut halfway", whole.substr(0, whole.size() / 2), "the gzip data ends early"},
      {"magic bytes alone", whole.substr(0, 2), "the gzip data ends early"},
      {"check", bad_check, "the gzip data is damaged: incorrect data check"},
      {"method", bad_method, "the gzip data is damaged: unknown compression method"},
      {"text after", whole + "2\n1 3\ntext\n", kNotGzipAfter},
      {"a zero after", whole + std::string(1, '\0'), kNotGzipAfter},
      {"half a magic after", whole + "\x1F", kNotGzipAfter},
      {"a member cut after", whole + whole.substr(0, 10), "the gzip data ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteTempFile(c.bytes);
    for (const Format format : {Format::kRow, Format::kAuto}) {
      const FileFault fault = FaultOf(path, format);

      EXPECT_EQ(fault.kind(), FileFaultKind::kMalformed);
      EXPECT_EQ(fault.text(), c.fault);
      EXPECT_GE(fault.line(), 1);
      EXPECT_LE(fault.line(), 5);
      if (c.fault == kNotGzipAfter) {
        EXPECT_EQ(fault.line(), 5);
      }
    }
  }
}

// A file that cannot be opened is named with the system's reason, and no
// line; a folder is one, though open() takes it.
TEST(ReadInstanceFile, NamesTheReasonAFileCannotBeOpened) {
  const std::string folder = WriteTempFolder();
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {folder, EISDIR},
      {folder + "/absent.txt", ENOENT},
      {WriteTempFile("1 1\n1\n1 1\n") + "/inside.txt", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);

    const FileFault fault = FaultOf(c.path, Format::kAuto);

    EXPECT_EQ(fault.kind(), FileFaultKind::kCannotOpen);
    EXPECT_EQ(fault.system_error(), c.error);
    EXPECT_EQ(fault.line(), 0);
    EXPECT_EQ(std::string(fault.what()),
              c.path + ": the file cannot be opened: " + std::strerror(c.error));
  }
}

// A path that holds a NUL byte names no file: C++ callers could pass one,
// which the system would read only up to the NUL. It is refused, and shown
// quoted, so that the name in the message is the one given.
TEST(ReadInstanceFile, RefusesAPathThatHoldsANulByte) {
  const std::string file = WriteTempFile(kSmallFiles[0].text);
  const std::string path = file + std::string(1, '\0') + ".other";

  const FileFault fault = FaultOf(path, Format::kAuto);

  const std::string shown = "\"" + file + "\\x00.other\"";
  EXPECT_EQ(fault.kind(), FileFaultKind::kCannotOpen);
  EXPECT_EQ(fault.line(), 0);
  EXPECT_EQ(fault.path(), shown);
  EXPECT_EQ(fault.text(), "the file name holds a NUL byte");
  EXPECT_EQ(std::string(fault.what()), shown + ": the file name holds a NUL byte");
}

// Reading /proc/self/mem from its start fails (nothing is mapped there):
// the value wanted is named with the system's reason.
TEST(ReadInstanceFile, NamesTheValueThatAFailedReadLeftUnread) {
  const std::string path = "/proc/self/mem";
  const int probe = open(path.c_str(), O_RDONLY);
  if (probe < 0) GTEST_SKIP() << path << " cannot be opened here";
  char byte = 0;
  const bool read_fails = read(probe, &byte, 1) < 0 && errno == EIO;
  close(probe);
  if (!read_fails) GTEST_SKIP() << "a read of " << path << " does not fail here";

  const FileFault fault = FaultOf(path, Format::kRow);

  EXPECT_EQ(fault.kind(), FileFaultKind::kReadError);
  EXPECT_EQ(fault.system_error(), EIO);
  EXPECT_EQ(fault.text(), "the number of rows cannot be read: Input/output error");
}

// Files that never end, or never start, must not hold the reader beyond
// its caller's wish: an endless token fails once its quote is full, and a
// FIFO that nobody writes is waited for only until the stop flag is set
// (a writer that comes late is read, as a plain open() would wait for it).
// Each read runs in a child that an alarm ends, so a reader that hangs
// fails the test instead of stalling the suite.
TEST(ReadInstanceFileDeathTest, DoesNotWaitOnEndlessOrSilentFilesPastTheStopFlag) {
  const std::string nuls = [] {
    std::string text;
    for (int i = 0; i < 40; i++) text += "\\x00";
    return text;
  }();
  EXPECT_EXIT(
      {
        alarm(20);
        const FileFault fault = FaultOf("/dev/zero", Format::kRow);
        const std::string want =
            "/dev/zero: line 1: the number of rows is not a decimal integer: \"" + nuls + "...\"";
        if (std::string(fault.what()) != want) std::fprintf(stderr, "got: %s\n", fault.what());
        std::_Exit(std::string(fault.what()) == want ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");

  const std::string fifo = WriteTempFolder() + "/silent";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        alarm(20);
        std::atomic<bool> stop{false};
        std::thread stopper([&stop] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          stop.store(true);
        });
        StopToken token(&stop, Clock::now(), -1.0, -1);
        ReadControl control;
        control.stop = &token;
        bool stopped = false;
        try {
          ReadInstanceFile(fifo, Format::kRow, control);
        } catch (const FileFault& fault) {
          stopped = fault.kind() == FileFaultKind::kStopped;
        }
        stopper.join();
        std::_Exit(stopped ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");

  EXPECT_EXIT(
      {
        alarm(20);
        std::thread late_writer([&fifo] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          std::ofstream(fifo) << "1 1\n7\n1 1\n";
        });
        const InstanceLists lists = ReadInstanceFile(fifo, Format::kRow);
        late_writer.join();
        std::_Exit(lists.num_rows == 1 && lists.costs == std::vector<int>{7} ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

namespace {

// Writes `pieces` one after the other to the FIFO's write end `fd`, setting
// `between` (when not null) before each piece but the first, then closes
// it. With no reader left the writes fail instead of raising SIGPIPE,
// which is blocked in this thread alone.
void WriteFifo(int fd, const std::vector<std::string>& pieces, std::atomic<bool>* between) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  for (std::size_t i = 0; i < pieces.size(); i++) {
    if (i > 0 && between != nullptr) between->store(true);
    for (std::size_t at = 0; at < pieces[i].size();) {
      const ssize_t put = write(fd, pieces[i].data() + at, pieces[i].size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
  }
  close(fd);
}

// A FIFO with a writer already connected: the test keeps a read end of its
// own open, so the writer's open does not wait and the reader's does not
// find the FIFO without a writer. Returns the write end.
int FifoWithWriter(const std::string& path, int* spare_read_end) {
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  *spare_read_end = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(*spare_read_end, 0);
  const int write_end = open(path.c_str(), O_WRONLY);
  EXPECT_GE(write_end, 0);
  return write_end;
}

}  // namespace

// A FIFO is read as its writer writes it, plain or gzipped, to the writer's
// close.
TEST(ReadInstanceFile, ReadsAFifoToItsWritersEnd) {
  const std::string folder = WriteTempFolder();
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    const std::string path = folder + (gzip ? "/gzip" : "/plain");
    int spare = -1;
    const int write_end = FifoWithWriter(path, &spare);
    const std::string bytes = gzip ? Gzipped(kSmallFiles[1].text) : kSmallFiles[1].text;
    std::thread writer(WriteFifo, write_end, std::vector<std::string>{bytes}, nullptr);

    const InstanceLists lists = ReadInstanceFile(path, Format::kAuto);

    writer.join();
    close(spare);
    EXPECT_EQ(InstanceOf(lists), kSmall);
    EXPECT_EQ(lists.format, Format::kRail);
  }
}

namespace {

// `content` as the start of a gzip member whose end is still to come:
// compressed and flushed, so that a reader can unpack all of it.
std::string GzipMemberStart(const std::string& content) {
  z_stream stream = {};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&stream, content.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

// A parse reads no further than its first fault: the file is a FIFO whose
// writer has written a file of one row and one number after it (plain, or
// in gzip data whose member has no end yet), and then neither writes nor
// closes. Each format, and kAuto, must name the number
// after the last value without waiting for more. A child that an alarm ends
// holds the reads, so a reader that waits fails the test.
TEST(ReadInstanceFileDeathTest, ReadsNoFurtherThanTheFormatsNeed) {
  const std::string text = "1 1\n1\n1 1\n1 ";
  const std::string folder = WriteTempFolder();
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    const std::string fifo = folder + (gzip ? "/gzip" : "/plain");
    EXPECT_EXIT(
        {
          alarm(20);
          int spare = -1;
          const int write_end = FifoWithWriter(fifo, &spare);
          const std::string bytes = gzip ? GzipMemberStart(text) : text;
          bool all_named = true;
          for (const Format format : {Format::kAuto, Format::kRow, Format::kRail,
                                          Format::kSteiner}) {
            // Each read takes all that was written; the next gets it anew.
            const ssize_t put = write(write_end, bytes.data(), bytes.size());
            if (put != static_cast<ssize_t>(bytes.size())) std::_Exit(2);
            const FileFault fault = FaultOf(fifo, format);
            const bool named = fault.line() == 4 &&
                               fault.text().rfind("unexpected text after the last", 0) == 0;
            if (!named) std::fprintf(stderr, "got: %s\n", fault.what());
            all_named = all_named && named;
          }
          std::_Exit(all_named ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// The stop flag ends the read with kStopped and no line: set before the
// read, or set while the read is under way (the writer of a FIFO sets it
// halfway and then writes far more than the reader reads between two looks
// at it). Left clear, it changes nothing.
TEST(ReadInstanceFile, StopsWhenTheFlagIsSet) {
  const std::string path = WriteTempFile(kSmallFiles[0].text);
  std::atomic<bool> stop(false);
  StopToken clear(&stop, Clock::now(), -1.0, -1);
  EXPECT_EQ(InstanceOf(ReadInstanceFile(path, Format::kRow, {&clear})), kSmall);

  stop = true;
  StopToken set(&stop, Clock::now(), -1.0, -1);
  const FileFault before = FaultOf(path, Format::kRow, {&set});
  EXPECT_EQ(before.kind(), FileFaultKind::kStopped);
  EXPECT_EQ(before.line(), 0);
  EXPECT_EQ(std::string(before.what()), path + ": the read was stopped");

  // A valid row file of 900,000 costs (1.8 MB): 600 KB, then the flag, then
  // the rest.
  constexpr int kCosts = 900000;
  constexpr int kCostsBeforeStop = 300000;
  std::string first = "1 " + std::to_string(kCosts) + "\n";
  for (int c = 0; c < kCostsBeforeStop; c++) first += "1 ";
  std::string second;
  for (int c = kCostsBeforeStop; c < kCosts; c++) second += "1 ";
  second += "\n1 1\n";
  const std::string fifo = WriteTempFolder() + "/stopped";
  int spare = -1;
  const int write_end = FifoWithWriter(fifo, &spare);
  stop = false;
  std::thread writer(WriteFifo, write_end, std::vector<std::string>{first, second}, &stop);

  StopToken later(&stop, Clock::now(), -1.0, -1);
  const FileFault during = FaultOf(fifo, Format::kRow, {&later});

  close(spare);  // a writer still writing now fails instead of waiting
  writer.join();
  EXPECT_EQ(during.kind(), FileFaultKind::kStopped);
  EXPECT_EQ(std::string(during.what()), fifo + ": the read was stopped");
}

namespace {

// A random small row file as randinst writes it: the header on a line, the
// costs on one line, then each row's count on a line of its own and its
// columns on the next. Rows of two columns (a vertex cover) when
// `vertex_cover`, else of 1 to 4.
struct RandomRowFile {
  std::string head;                       // the header and the costs
  std::vector<std::vector<int>> rows;     // each row's columns, from 1
};

RandomRowFile DrawRowFile(std::mt19937* draw, bool vertex_cover) {
  constexpr int kMostRows = 12;
  constexpr int kMostColumns = 12;
  constexpr int kMostCost = 20;
  constexpr int kMostColumnsInRow = 4;
  const auto between = [draw](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(*draw);
  };
  const int rows = between(1, kMostRows);
  const int cols = between(vertex_cover ? 2 : 1, kMostColumns);
  RandomRowFile file;
  file.head = std::to_string(rows) + " " + std::to_string(cols) + "\n";
  for (int c = 0; c < cols; c++) {
    file.head += (c > 0 ? " " : "") + std::to_string(between(1, kMostCost));
  }
  file.head += "\n";
  for (int r = 0; r < rows; r++) {
    file.rows.emplace_back(vertex_cover ? 2 : between(1, kMostColumnsInRow));
    for (int& col : file.rows.back()) col = between(1, cols);
  }
  return file;
}

// The file with its first `rows` rows whole, and then, when `columns` is
// not negative, the next row's count and its first `columns` columns.
std::string FirstRows(const RandomRowFile& file, std::size_t rows, int columns = -1) {
  std::string text = file.head;
  for (std::size_t r = 0; r < file.rows.size(); r++) {
    const bool whole = r < rows;
    if (!whole && (r > rows || columns < 0)) break;
    const std::vector<int>& row = file.rows[r];
    text += std::to_string(row.size()) + "\n";
    const std::size_t written = whole ? row.size() : static_cast<std::size_t>(columns);
    for (std::size_t j = 0; j < written; j++) text += (j > 0 ? " " : "") + std::to_string(row[j]);
    if (written > 0) text += "\n";
  }
  return text;
}

}  // namespace

// Random small row files laid out as randinst writes them, read in kAuto:
// whole, each is read as a row file, vertex covers too (two columns a row,
// which the rail format often reads as well); with its last rows cut off,
// or cut within a row, each is refused with the row format's fault, never
// read in another format.
TEST(ReadInstanceFile, ReadsRandomRowFilesAsRowFilesWholeOrCutShort) {
  constexpr int kFiles = 2000;
  constexpr std::size_t kMostRowsCut = 3;
  std::mt19937 draw(20240601);
  const std::string path = WriteTempFile("");
  const auto outcome = [&path](const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
    return OutcomeOf(path, Format::kAuto);
  };
  const auto format = [&path](const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
    return ReadInstanceFile(path, Format::kAuto).format;
  };
  for (int i = 0; i < kFiles; i++) {
    const RandomRowFile file = DrawRowFile(&draw, false);
    const std::size_t rows = file.rows.size();
    const std::size_t kept =
        rows - std::uniform_int_distribution<std::size_t>(1, std::min(rows, kMostRowsCut))(draw);
    const int columns_kept = std::uniform_int_distribution<int>(
        0, static_cast<int>(file.rows[kept].size()) - 1)(draw);
    const RandomRowFile cover = DrawRowFile(&draw, true);

    EXPECT_EQ(format(FirstRows(file, rows)), Format::kRow) << FirstRows(file, rows);
    EXPECT_EQ(format(FirstRows(cover, cover.rows.size())), Format::kRow)
        << FirstRows(cover, cover.rows.size());
    for (const std::string& cut : {FirstRows(file, kept), FirstRows(file, kept, columns_kept)}) {
      EXPECT_NE(outcome(cut).find("is missing: the file ends early (read as row"),
                std::string::npos)
          << cut << "\n" << outcome(cut);
    }
  }
}

// The published instances of the shared data folder, read in kAuto.
TEST(ReadInstanceFile, ReadsThePublishedInstancesInTheirFormats) {
  const struct {
    const char* folder;
    const char* file;
    Format format;
    int rows, cols;
  } cases[] = {
      {"hard", "rail507.txt", Format::kRail, 507, 63009},
      {"hard", "stn27.txt", Format::kSteiner, 117, 27},
      {"hard", "stn45.txt", Format::kSteiner, 330, 45},
      {"hard", "scpnre1.txt", Format::kRow, 500, 5000},
      {"orlib", "scp41.txt", Format::kRow, 200, 1000},
  };
  int found = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(c.folder) == "orlib" ? OrlibPath(c.file)
                                                              : SharedPath(c.folder, c.file);
    if (path.empty()) continue;
    found++;

    const InstanceLists lists = ReadInstanceFile(path, Format::kAuto);

    EXPECT_EQ(lists.format, c.format);
    EXPECT_EQ(lists.detection,
              std::string("the file fits the ") + FileFormatName(c.format) + " format alone");
    EXPECT_EQ(lists.num_rows, c.rows);
    EXPECT_EQ(lists.num_cols, c.cols);
    const Instance instance = InstanceOf(lists);
    for (const std::vector<int>& row : instance.row_cols) {
      EXPECT_FALSE(row.empty());
      for (const int col : row) ASSERT_TRUE(col >= 0 && col < c.cols) << col;
      if (c.format == Format::kSteiner) {
        EXPECT_EQ(row.size(), 3u);
      }
    }
    if (c.format == Format::kSteiner) {
      EXPECT_EQ(lists.costs, std::vector<int>(c.cols, 1));
    }
  }
  if (found == 0) GTEST_SKIP() << "no published instance in the shared data folder";
}

}  // namespace covsolve::internal
