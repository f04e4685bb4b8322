#include "problem/instance_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace covsolve {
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

// The fault that reading `path` in `format` throws; fails the test when the
// file is read.
FileFault FaultOf(const std::string& path, FileFormat format, const ReadControl& control = {}) {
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
  FileFormat format;
  const char* text;
} kSmallFiles[] = {
    {FileFormat::kRow, "4 5\n1 1 1 1 1\n3 1 2 3\n3 2 4 5\n3 1 3 5\n3 3 4 5\n"},
    {FileFormat::kRail, "4 5\n1 2 1 3\n1 2 1 2\n1 3 1 3 4\n1 2 2 4\n1 3 2 3 4\n"},
    {FileFormat::kSteiner, "5 4\n1 2 3\n2 4 5\n1 3 5\n3 4 5\n"},
};

}  // namespace

TEST(FileFormat, NamesRoundTrip) {
  for (const FileFormat format :
       {FileFormat::kAuto, FileFormat::kRow, FileFormat::kRail, FileFormat::kSteiner}) {
    FileFormat parsed = FileFormat::kAuto;
    ASSERT_TRUE(ParseFileFormat(FileFormatName(format), &parsed)) << FileFormatName(format);
    EXPECT_EQ(parsed, format);
  }
  for (const char* name : {"", "Row", "rows", "gzip", "steiner "}) {
    FileFormat parsed = FileFormat::kRail;
    EXPECT_FALSE(ParseFileFormat(name, &parsed)) << name;
    EXPECT_EQ(parsed, FileFormat::kRail);
  }
}

// One instance written in each format, plain and gzipped, read in its
// format and in kAuto: the same lists every time, and kAuto finds the
// format that was written.
TEST(ReadInstanceFile, ReadsOneInstanceAlikeInEveryFormatPlainOrGzipped) {
  for (const auto& file : kSmallFiles) {
    for (const bool gzip : {false, true}) {
      const std::string path = WriteTempFile(gzip ? Gzipped(file.text) : file.text);
      for (const FileFormat asked : {file.format, FileFormat::kAuto}) {
        SCOPED_TRACE(std::string(FileFormatName(file.format)) + (gzip ? ", gzip" : "") +
                     ", read as " + FileFormatName(asked));

        const InstanceLists lists = ReadInstanceFile(path, asked);

        EXPECT_EQ(InstanceOf(lists), kSmall);
        EXPECT_EQ(lists.format, file.format);
        if (asked == FileFormat::kAuto) {
          EXPECT_EQ(lists.detection,
                    std::string("the file fits the ") + FileFormatName(file.format) +
                        " format alone");
        }
      }
    }
  }
}

// Costs as written, repeats kept, rows and columns that nothing lists, a
// rail file's columns filed into its rows in ascending order, and numbers
// written with a sign or leading zeros.
TEST(ReadInstanceFile, TurnsEachFormatIntoRows) {
  const std::string zeros(70, '0');
  const struct {
    FileFormat format;
    std::string text;
    Instance want;
  } cases[] = {
      {FileFormat::kRow, "2 3\n16777217 2147483647 -5\n3 2 3 2\n0\n",
       {2, 3, {16777217, 2147483647, -5}, {{1, 2, 1}, {}}}},
      {FileFormat::kRow, "1 2\n+7 -2147483648\n1 " + zeros + "2\n",
       {1, 2, {7, -2147483647 - 1}, {{1}}}},
      {FileFormat::kRow, "0 0", {0, 0, {}, {}}},
      {FileFormat::kRail, "3 3\n7 2 3 1\n8 0\n9 3 2 3 2\n",
       {3, 3, {7, 8, 9}, {{0}, {2, 2}, {0, 2}}}},
      {FileFormat::kRail, "3 1\n-5 1 2\n", {3, 1, {-5}, {{}, {0}, {}}}},
      {FileFormat::kRail, "2 0\n", {2, 0, {}, {{}, {}}}},
      {FileFormat::kSteiner, "4 2\n4 1 2\n2 2 3\n", {2, 4, {1, 1, 1, 1}, {{3, 0, 1}, {1, 1, 2}}}},
      {FileFormat::kSteiner, "2 0", {0, 2, {1, 1}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FileFormatName(c.format)) + ": " + c.text);

    const InstanceLists lists = ReadInstanceFile(WriteTempFile(c.text), c.format);

    EXPECT_EQ(InstanceOf(lists), c.want);
    EXPECT_EQ(lists.format, c.format);
  }
}

// With kAuto a file that fits several formats, which read different
// instances from it, is turned down, naming them; when they all read the
// same instance, there is nothing to choose and it is read.
TEST(ReadInstanceFile, AsksForTheFormatWhenSeveralFitAndDiffer) {
  // Row: costs 0 and 0, column 1 covers the row (listed twice). Rail:
  // column 1 costs 0 and covers nothing, column 2 costs 2 and covers it.
  const std::string path = WriteTempFile("1 2\n0 0\n2 1 1\n");
  const FileFault fault = FaultOf(path, FileFormat::kAuto);
  const std::string text = "the file fits the row and rail formats alike: name one with --format";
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
    const InstanceLists lists = ReadInstanceFile(WriteTempFile(c.text), FileFormat::kAuto);
    EXPECT_EQ(lists.format, FileFormat::kRow);
    EXPECT_EQ(lists.detection, c.detection);
  }
}

// Each fault names the value, numbered from 1 as the file counts, and the
// line where its token starts; a value missing at the end of the file is
// on the file's last line. The row format's texts are those that the batch
// has always printed. With kAuto, the fault is that of the format whose
// parse gets furthest (row, rail, steiner on a tie).
TEST(ReadInstanceFile, NamesTheValueAndTheLineOfEachFault) {
  std::string spread = "1 100\n";  // 100 costs on every other line, then row 1
  for (int c = 0; c < 100; c++) spread += "1\n\n";
  spread += "1 200\n";
  const std::string long_word(100, 'a');
  const struct {
    FileFormat format;
    std::string text;
    long long line;
    std::string fault;
  } cases[] = {
      {FileFormat::kRow, "", 1, "the number of rows is missing: the file ends early"},
      {FileFormat::kRow, "3", 1, "the number of columns is missing: the file ends early"},
      {FileFormat::kRow, "3 4\n1 2 3\n", 2, "the cost of column 4 is missing: the file ends early"},
      {FileFormat::kRow, "3 4\n1 2 3\n\n\n", 4,
       "the cost of column 4 is missing: the file ends early"},
      {FileFormat::kRow, "1000000000 1000000000\n1 2 3\n", 2,
       "the cost of column 4 is missing: the file ends early"},
      {FileFormat::kRow, "1 2\n1 2.5\n1 1\n", 2,
       "the cost of column 2 is not a decimal integer: \"2.5\""},
      {FileFormat::kRow, "1 1\n\n99999999999\n", 3,
       "the cost of column 1 does not fit an int: \"99999999999\""},
      {FileFormat::kRow, "2 1\n1\n1 1\n-1\n", 4, "the column count of row 2 is negative: -1"},
      {FileFormat::kRow, "2 2\n1 1\n1 1\n\n1 3\n", 5, "column 1 of row 2 is 3, outside 1 ... 2"},
      {FileFormat::kRow, spread, 202, "column 1 of row 1 is 200, outside 1 ... 100"},
      {FileFormat::kRow, "1 1\n1\n1 1\n  7\n", 4, "unexpected text after the last row: \"7\""},
      {FileFormat::kRow, "1 1\n1\n1 1 +007\n", 3, "unexpected text after the last row: \"7\""},
      {FileFormat::kRow, "1 1\n1\n1 1\nend\n", 4, "unexpected text after the last row: \"end\""},
      {FileFormat::kRail, "3 2\n1 2 1 3\n", 2,
       "the cost of column 2 is missing: the file ends early"},
      {FileFormat::kRail, "2 1\n1 2\n1", 3, "row 2 of column 1 is missing: the file ends early"},
      {FileFormat::kRail, "3 2\n1 2 1 3\n1 -1\n", 3, "the row count of column 2 is negative: -1"},
      {FileFormat::kRail, "3 2\n1 1 3\n2 2 1 4\n", 3, "row 2 of column 2 is 4, outside 1 ... 3"},
      {FileFormat::kRail, "2 1\n1 2 1 \x1B[2J\n", 2,
       "row 2 of column 1 is not a decimal integer: \"\\x1B[2J\""},
      {FileFormat::kRail, "3 1\n1 1 2\n5\n", 3, "unexpected text after the last column: \"5\""},
      {FileFormat::kRail, "2000000000 1\n1 1 1\n", 1,
       "the number of rows is 2000000000, more than the 5 values that the file holds"},
      {FileFormat::kSteiner, "3 2\n1 2 3\n1 2\n", 3,
       "column 3 of row 2 is missing: the file ends early"},
      {FileFormat::kSteiner, "4 2\n1 2 3\n1 2 5\n", 3, "column 3 of row 2 is 5, outside 1 ... 4"},
      {FileFormat::kSteiner, "3 -1\n", 1, "the number of rows is negative: -1"},
      {FileFormat::kSteiner, "3 1\n1 2 " + long_word + "\n", 2,
       "column 3 of row 1 is not a decimal integer: \"" + long_word.substr(0, 40) + "...\""},
      {FileFormat::kSteiner, "3 1\n1 2 3\n1\n", 3, "unexpected text after the last row: \"1\""},
      {FileFormat::kSteiner, "45 0\n", 1,
       "the number of columns is 45, more than the 2 values that the file holds"},
      {FileFormat::kAuto, "", 1,
       "the number of rows is missing: the file ends early"
       " (read as row, the format that fits it furthest)"},
      {FileFormat::kAuto, "2 2\n1 1\n1 1\n1 3\n", 4,
       "column 1 of row 2 is 3, outside 1 ... 2 (read as row, the format that fits it furthest)"},
      {FileFormat::kAuto, "3 2\n1 2 1 3\n1 1 4\n", 3,
       "row 1 of column 2 is 4, outside 1 ... 3 (read as rail, the format that fits it furthest)"},
      {FileFormat::kAuto, "3 4\n1 x\n", 2,
       "the cost of column 2 is not a decimal integer: \"x\""
       " (read as row, the format that fits it furthest)"},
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

// Compressed data that zlib turns down ends the read, whatever the format;
// the fault names the line that the read reached.
TEST(ReadInstanceFile, TurnsDownDamagedGzipData) {
  const std::string text = "3 4\n1 2 3 4\n2 1 2\n1 3\n2 4 1\n";
  const std::string whole = Gzipped(text);
  ASSERT_GT(whole.size(), 18u);
  std::string bad_check = whole;
  bad_check[whole.size() - 8] ^= 0x01;  // the CRC of the data, in the trailer
  std::string bad_method = whole;
  bad_method[2] = 9;  // deflate is method 8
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteTempFile(c.bytes);
    for (const FileFormat format : {FileFormat::kRow, FileFormat::kAuto}) {
      const FileFault fault = FaultOf(path, format);

      EXPECT_EQ(fault.kind(), FileFaultKind::kMalformed);
      EXPECT_EQ(fault.text(), c.fault);
      EXPECT_GE(fault.line(), 1);
      EXPECT_LE(fault.line(), 5);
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

    const FileFault fault = FaultOf(c.path, FileFormat::kAuto);

    EXPECT_EQ(fault.kind(), FileFaultKind::kCannotOpen);
    EXPECT_EQ(fault.system_error(), c.error);
    EXPECT_EQ(fault.line(), 0);
    EXPECT_EQ(std::string(fault.what()),
              c.path + ": the file cannot be opened: " + std::strerror(c.error));
  }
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

  const FileFault fault = FaultOf(path, FileFormat::kRow);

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
        const FileFault fault = FaultOf("/dev/zero", FileFormat::kRow);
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
        ReadControl control;
        control.stop = &stop;
        bool stopped = false;
        try {
          ReadInstanceFile(fifo, FileFormat::kRow, control);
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
        const InstanceLists lists = ReadInstanceFile(fifo, FileFormat::kRow);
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

    const InstanceLists lists = ReadInstanceFile(path, FileFormat::kAuto);

    writer.join();
    close(spare);
    EXPECT_EQ(InstanceOf(lists), kSmall);
    EXPECT_EQ(lists.format, FileFormat::kRail);
  }
}

// The stop flag ends the read with kStopped and no line: set before the
// read, or set while the read is under way (the writer of a FIFO sets it
// halfway and then writes far more than the reader reads between two looks
// at it). Left clear, it changes nothing.
TEST(ReadInstanceFile, StopsWhenTheFlagIsSet) {
  const std::string path = WriteTempFile(kSmallFiles[0].text);
  std::atomic<bool> stop(false);
  EXPECT_EQ(InstanceOf(ReadInstanceFile(path, FileFormat::kRow, {&stop})), kSmall);

  stop = true;
  const FileFault before = FaultOf(path, FileFormat::kRow, {&stop});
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

  const FileFault during = FaultOf(fifo, FileFormat::kRow, {&stop});

  close(spare);  // a writer still writing now fails instead of waiting
  writer.join();
  EXPECT_EQ(during.kind(), FileFaultKind::kStopped);
  EXPECT_EQ(std::string(during.what()), fifo + ": the read was stopped");
}

// The published instances of the shared data folder, read in kAuto.
TEST(ReadInstanceFile, ReadsThePublishedInstancesInTheirFormats) {
  const struct {
    const char* folder;
    const char* file;
    FileFormat format;
    int rows, cols;
  } cases[] = {
      {"hard", "rail507.txt", FileFormat::kRail, 507, 63009},
      {"hard", "stn27.txt", FileFormat::kSteiner, 117, 27},
      {"hard", "stn45.txt", FileFormat::kSteiner, 330, 45},
      {"hard", "scpnre1.txt", FileFormat::kRow, 500, 5000},
      {"orlib", "scp41.txt", FileFormat::kRow, 200, 1000},
  };
  int found = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(c.folder) == "orlib" ? OrlibPath(c.file)
                                                              : SharedPath(c.folder, c.file);
    if (path.empty()) continue;
    found++;

    const InstanceLists lists = ReadInstanceFile(path, FileFormat::kAuto);

    EXPECT_EQ(lists.format, c.format);
    EXPECT_EQ(lists.detection,
              std::string("the file fits the ") + FileFormatName(c.format) + " format alone");
    EXPECT_EQ(lists.num_rows, c.rows);
    EXPECT_EQ(lists.num_cols, c.cols);
    const Instance instance = InstanceOf(lists);
    for (const std::vector<int>& row : instance.row_cols) {
      EXPECT_FALSE(row.empty());
      for (const int col : row) ASSERT_TRUE(col >= 0 && col < c.cols) << col;
      if (c.format == FileFormat::kSteiner) {
        EXPECT_EQ(row.size(), 3u);
      }
    }
    if (c.format == FileFormat::kSteiner) {
      EXPECT_EQ(lists.costs, std::vector<int>(c.cols, 1));
    }
  }
  if (found == 0) GTEST_SKIP() << "no published instance in the shared data folder";
}

}  // namespace covsolve
