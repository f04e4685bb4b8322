#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "support/batch_support.h"
#include "support/test_support.h"
#include "support/unprivileged_user.h"

#if defined(__SANITIZE_ADDRESS__)
#define RANDINST_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RANDINST_TEST_ASAN 1
#endif
#endif

namespace {

constexpr const char* kUsage =
    "Utilizzo Programma:\n"
    "randinst.exe <Rows Num> <Cols Num> <File Name>\n"
    "<Rows Num>\t:\tNumero di righe nel problema.\n"
    "<Cols Num>\t:\tNumero di colonne nel problema.\n"
    "<File Name>\t:\tNome del file di output.\n";

constexpr const char* kSeed = "20240611";

// The file a pre-existing output keeps when a run must not touch it.
constexpr const char* kKept = "kept content\n";

struct RunOptions {
  const char* seed = kSeed;      // RANDINST_SEED; null leaves it unset
  bool limit_memory = false;     // about 1 GiB of memory for the run
  bool limit_file_size = false;  // files of at most 100 bytes
  // Shell commands that run first, in a child /bin/sh that then execs
  // randinst ("ulimit -f 1;", "exec >&-;"); null runs randinst directly.
  const char* shell = nullptr;
  // A child of root runs as "nobody", for whom permissions bind.
  bool unprivileged = false;
};

struct RunResult {
  int status;  // exit status, or 128 + the signal that ended the run
  std::string out;
  std::string err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string MakeFolder() {
  std::string pattern = ::testing::TempDir() + "randinst_test_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
  return pattern;
}

// The sanitizer notes each allocation it refuses on standard error, beside
// randinst's own message; only randinst's lines are kept.
std::string WithoutSanitizerNotes(const std::string& err) {
#ifdef RANDINST_TEST_ASAN
  static const std::regex note("==[0-9]+==WARNING: AddressSanitizer failed to allocate [^\n]*\n");
  return std::regex_replace(err, note, "");
#else
  return err;
#endif
}

// Runs in the child, before randinst starts.
void LimitChild(const RunOptions& options) {
  if (options.limit_memory) {
#ifdef RANDINST_TEST_ASAN
    // The sanitizer reserves far more address space than any limit would
    // allow; its own cap on one allocation stands in.
    setenv("ASAN_OPTIONS", "allocator_may_return_null=1:detect_leaks=1:max_allocation_size_mb=1024",
           1);
#else
    const rlimit memory = {rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
  }
  if (options.limit_file_size) {
    const rlimit size = {100, 100};
    setrlimit(RLIMIT_FSIZE, &size);
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  }
  if (options.unprivileged && getuid() == 0 && !BecomeNobody()) _exit(124);
}

// Each test runs randinst in a scratch folder of its own; what it prints is
// caught in another folder, so the scratch folder holds only what it writes.
class Randinst : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeFolder();
    capture_ = MakeFolder();
  }

  void TearDown() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(capture_);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Starts randinst with `args`; what it prints goes to files of the
  // capture folder named after `tag`.
  pid_t StartRandinst(const std::vector<std::string>& args, const RunOptions& options,
                      const std::string& tag) const {
    const std::string out_path = capture_ + "/" + tag + ".out";
    const std::string err_path = capture_ + "/" + tag + ".err";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(folder_.c_str()) != 0 || out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (options.seed != nullptr) {
      setenv("RANDINST_SEED", options.seed, 1);
    } else {
      unsetenv("RANDINST_SEED");
    }
    LimitChild(options);
    const std::string script = options.shell == nullptr
                                   ? ""
                                   : std::string(options.shell) + " exec \"$0\" \"$@\"";
    std::vector<char*> argv;
    if (options.shell != nullptr) {
      for (const char* word : {"/bin/sh", "-c", script.c_str()}) {
        argv.push_back(const_cast<char*>(word));
      }
    }
    argv.push_back(const_cast<char*>(RANDINST_BINARY));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }

  RunResult FinishRandinst(pid_t child, const std::string& tag) const {
    int wait_status = 0;
    if (child < 0 || waitpid(child, &wait_status, 0) != child) {
      ADD_FAILURE() << "cannot run randinst";
    }
    const int status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return {status, ReadWhole(capture_ + "/" + tag + ".out"),
            WithoutSanitizerNotes(ReadWhole(capture_ + "/" + tag + ".err"))};
  }

  RunResult RunRandinst(const std::vector<std::string>& args,
                        const RunOptions& options = {}) const {
    return FinishRandinst(StartRandinst(args, options, "run"), "run");
  }

  void WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  std::string folder_;
  std::string capture_;
};

std::string ConsoleOfASuccessfulRun(int rows, int cols, const std::string& file) {
  return "RIGHE\t:\t" + std::to_string(rows) + "\nCOLONNE\t:\t" + std::to_string(cols) +
         "\nFILE\t:\t" + file +
         "\n\nGenerazione file del problema in corso ...\nProblema generato con successo!!!\n";
}

// `count` numbers, each followed by one blank.
std::string NumbersLine(int count) { return "([0-9]+ ){" + std::to_string(count) + "}"; }

// The layout: the two counts, the cost line, then per row its count and its
// columns; every number in the cost and column lines is followed by a blank.
void ExpectLayout(const std::string& text, int rows, int cols) {
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 + 2 * rows));
  EXPECT_EQ(lines[0], std::to_string(rows) + " " + std::to_string(cols));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(NumbersLine(cols)))) << lines[1];
  for (int r = 0; r < rows; r++) {
    const std::string& count = lines[2 + 2 * r];
    ASSERT_TRUE(std::regex_match(count, std::regex("[0-9]+"))) << count;
    const std::string& columns = lines[3 + 2 * r];
    EXPECT_TRUE(std::regex_match(columns, std::regex(NumbersLine(std::stoi(count))))) << columns;
  }
}

// Read back through the solver's reader: every cost from 1 to 100, every
// row of 1 to cols/2 distinct columns in ascending order.
void ExpectReadableWithinLimits(const std::string& path, int rows, int cols) {
  ReleaseGSAtExit release;
  BeginCapture();
  const int read = Leggi(path.c_str());
  EXPECT_EQ(EndCapture(), "");
  ASSERT_EQ(read, 1);
  ASSERT_EQ(GS.NumRow, rows);
  ASSERT_EQ(GS.NumCol, cols);
  for (int c = 0; c < cols; c++) {
    EXPECT_GE(GS.Cost[c], 1.0f) << "column " << c + 1;
    EXPECT_LE(GS.Cost[c], 100.0f) << "column " << c + 1;
  }
  for (int r = 0; r < rows; r++) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_GE(GS.RowNumOnes[r], 1);
    EXPECT_LE(GS.RowNumOnes[r], cols / 2);
    const std::vector<int> columns(GS.RowCols[r], GS.RowCols[r] + GS.RowNumOnes[r]);
    EXPECT_TRUE(std::adjacent_find(columns.begin(), columns.end(), std::greater_equal<int>()) ==
                columns.end())
        << "not strictly ascending";
  }
}

// The instance that the documented draws give for a seed: the costs in
// column order, then per row its count and its columns, drawn from a
// permutation of the column numbers that carries over from row to row.
// RANDINST_SEED=0 is the generator's seed 1 with its first draw skipped (the
// C library takes seed 0 as 1); every other seed is the generator's own.
std::string InstanceOfTheDraws(unsigned int seed, int rows, int cols) {
  std::srand(seed == 0 ? 1 : seed);
  if (seed == 0) (void)std::rand();
  std::ostringstream text;
  text << rows << " " << cols << "\n";
  for (int c = 0; c < cols; c++) text << std::rand() % 100 + 1 << " ";
  text << "\n";
  std::vector<int> order(cols);
  std::iota(order.begin(), order.end(), 1);
  for (int r = 0; r < rows; r++) {
    const int count = std::rand() % (cols / 2) + 1;
    std::vector<int> row;
    for (int left = cols; static_cast<int>(row.size()) < count;) {
      const int position = std::rand() % left;
      row.push_back(order[position]);
      std::swap(order[position], order[--left]);
    }
    std::sort(row.begin(), row.end());
    text << count << "\n";
    for (int column : row) text << column << " ";
    text << "\n";
  }
  return text.str();
}

// Returns once the calendar time has just moved to a new second.
std::time_t StartOfNextSecond() {
  const std::time_t now = std::time(nullptr);
  std::time_t next = now;
  while (next == now) {
    usleep(5000);
    next = std::time(nullptr);
  }
  return next;
}

}  // namespace

// numCols of 2 or 3 leaves one column per row; a count that is not a number
// reads as 0.
TEST_F(Randinst, WritesAnInstanceTheReaderAcceptsWithinTheLimits) {
  const struct {
    const char* rows_arg;
    const char* cols_arg;
    int rows, cols;
  } cases[] = {
      {"40", "60", 40, 60},   {"30", "2", 30, 2}, {"30", "3", 30, 3}, {"4", "9", 4, 9},
      {"1", "1000", 1, 1000}, {"0", "5", 0, 5},   {"0", "0", 0, 0},   {"none", "4", 0, 4},
      {" +7", "12abc", 7, 12},
      // Without rows a single column is within the limits; an empty
      // argument is not a number; atoi stops at an exponent.
      {"0", "1", 0, 1},       {"", "4", 0, 4},    {"1e3", "8", 1, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rows_arg) + " " + c.cols_arg);
    const RunResult run = RunRandinst({c.rows_arg, c.cols_arg, "inst.txt", "ignored"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ConsoleOfASuccessfulRun(c.rows, c.cols, "inst.txt"));
    EXPECT_EQ(run.err, "");
    const std::string text = ReadWhole(Path("inst.txt"));
    ExpectLayout(text, c.rows, c.cols);
    ExpectReadableWithinLimits(Path("inst.txt"), c.rows, c.cols);
  }
}

// Costs first in column order, then per row its count and its columns; the
// order of the column numbers is not reset between rows.
TEST_F(Randinst, DrawsInTheDocumentedOrderFromTheSeed) {
  const struct {
    unsigned int seed;
    int rows, cols;
  } cases[] = {{777, 6, 10}, {20240611, 40, 9}, {0, 12, 3}, {4294967295u, 3, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const std::string seed = std::to_string(c.seed);
    RunOptions options;
    options.seed = seed.c_str();

    const RunResult run = RunRandinst({std::to_string(c.rows), std::to_string(c.cols), "inst.txt"},
                                options);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWhole(Path("inst.txt")), InstanceOfTheDraws(c.seed, c.rows, c.cols));
  }
}

// Without RANDINST_SEED the seed is the calendar time in seconds. The two
// runs start together just after a second begins; a pair that still
// straddles two seconds is tried again.
TEST_F(Randinst, TwoRunsInOneSecondWriteTheSameInstance) {
  RunOptions from_the_clock;
  from_the_clock.seed = nullptr;
  for (int attempt = 0; attempt < 10; attempt++) {
    const std::time_t start = StartOfNextSecond();
    const pid_t first = StartRandinst({"30", "40", "first.txt"}, from_the_clock, "first");
    const pid_t second = StartRandinst({"30", "40", "second.txt"}, from_the_clock, "second");
    const RunResult first_run = FinishRandinst(first, "first");
    const RunResult second_run = FinishRandinst(second, "second");
    if (std::time(nullptr) != start) continue;

    ASSERT_EQ(first_run.status, 0);
    ASSERT_EQ(second_run.status, 0);
    EXPECT_EQ(ReadWhole(Path("first.txt")), ReadWhole(Path("second.txt")));
    // The seed is the clock's: a run in the next second writes another
    // instance (a constant seed would pass the first check alone).
    const std::time_t next = StartOfNextSecond();
    const RunResult third = RunRandinst({"30", "40", "third.txt"}, from_the_clock);
    ASSERT_EQ(third.status, 0);
    if (std::time(nullptr) == next) {
      EXPECT_NE(ReadWhole(Path("third.txt")), ReadWhole(Path("first.txt")));
    }
    return;
  }
  GTEST_SKIP() << "no two runs fell within one second";
}

TEST_F(Randinst, FewerThanThreeArgumentsPrintTheUsageAndTouchNoFile) {
  const std::vector<std::string> cases[] = {{}, {"3"}, {"3", "out.txt"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    WriteFile("out.txt", kKept);

    const RunResult run = RunRandinst(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "randinst: " + std::to_string(args.size()) +
                           " of the 3 arguments given (rows, columns, file)\n");
    EXPECT_EQ(Listing(), std::set<std::string>{"out.txt"});
    EXPECT_EQ(ReadWhole(Path("out.txt")), kKept);
  }
}

// A run that cannot draw the instance says why on one line, ends with status
// 1, and leaves an existing output file as it was.
TEST_F(Randinst, RejectedRunsSayWhyAndTouchNoFile) {
  const struct {
    const char* rows;
    const char* cols;
    const char* seed;
    bool limit_memory;
    const char* fault;
  } cases[] = {
      {"-1", "5", kSeed, false, "the number of rows is -1: it cannot be negative"},
      {"-5", "-5", kSeed, false, "the number of rows is -5: it cannot be negative"},
      {"3", "-2", kSeed, false, "the number of columns is -2: it cannot be negative"},
      {"0", "-1", kSeed, false, "the number of columns is -1: it cannot be negative"},
      {"3", "1", kSeed, false,
       "the number of columns is 1: an instance with rows needs at least 2 columns"},
      {"1", "0", kSeed, false,
       "the number of columns is 0: an instance with rows needs at least 2 columns"},
      {"2", "abc", kSeed, false,
       "the number of columns is 0: an instance with rows needs at least 2 columns"},
      {"3", "4", "12x", false,
       "RANDINST_SEED is \"12x\": it must be a whole number from 0 to 4294967295"},
      {"3", "4", "-1", false,
       "RANDINST_SEED is \"-1\": it must be a whole number from 0 to 4294967295"},
      {"3", "4", "4294967296", false,
       "RANDINST_SEED is \"4294967296\": it must be a whole number from 0 to 4294967295"},
      {"2000000000", "2000000000", kSeed, true,
       "out of memory: cannot allocate 2000000000 entries for the column costs"},
      {"2000000000", "4", kSeed, true,
       "out of memory: cannot allocate 2000000000 entries for the row counts"},
      {"2147483647", "2147483647", kSeed, true,
       "out of memory: cannot allocate 2147483647 entries for the column costs"},
      // atoi reads no hexadecimal: 0x10 is 0.
      {"3", "0x10", kSeed, false,
       "the number of columns is 0: an instance with rows needs at least 2 columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + " " + c.cols + " seed " + c.seed);
    WriteFile("out.txt", kKept);
    RunOptions options;
    options.seed = c.seed;
    options.limit_memory = c.limit_memory;

    const RunResult run = RunRandinst({c.rows, c.cols, "out.txt"}, options);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("randinst: ") + c.fault + "\n");
    EXPECT_EQ(Listing(), std::set<std::string>{"out.txt"});
    EXPECT_EQ(ReadWhole(Path("out.txt")), kKept);
  }
}

TEST_F(Randinst, AnOutputFileThatCannotBeOpenedIsNamedWithTheReason) {
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"missing/out.txt", "No such file or directory"},
      {".", "Is a directory"},
      {"", "No such file or directory"},  // an empty name names no file, as for a shell's >
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);

    const RunResult run = RunRandinst({"3", "4", c.path});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("randinst: cannot open the output file \"") + c.path +
                           "\": " + c.reason + "\n");
    EXPECT_EQ(Listing(), std::set<std::string>{});
  }
}

// A regular file that could not be written whole is removed; a device is
// never removed.
TEST_F(Randinst, AFailedWriteEndsWithAFaultAndLeavesNoPartialFile) {
  struct stat device;
  if (stat("/dev/full", &device) != 0) GTEST_SKIP() << "no /dev/full";
  RunOptions small_files;
  small_files.limit_file_size = true;

  const RunResult to_full_device = RunRandinst({"3", "4", "/dev/full"});
  const RunResult past_size_limit = RunRandinst({"50", "60", "out.txt"}, small_files);

  EXPECT_EQ(to_full_device.status, 1);
  EXPECT_EQ(to_full_device.err,
            "randinst: cannot write the output file \"/dev/full\": No space left on device\n");
  EXPECT_EQ(stat("/dev/full", &device), 0);
  EXPECT_EQ(past_size_limit.status, 1);
  EXPECT_EQ(past_size_limit.err,
            "randinst: cannot write the output file \"out.txt\": File too large\n");
  EXPECT_EQ(Listing(), std::set<std::string>{});
}

// /sys and /proc take no new file, even from root; a read-only folder or
// file refuses every other user (root is let through, so those cases run as
// "nobody" when the tests run as root). A file that the user may not write
// is not replaced, though its folder would allow the rename, as a shell's
// ">" would refuse it. The file that was there keeps its content.
TEST_F(Randinst, AnOutputPathInAReadOnlyPlaceIsNamedAndNothingIsWritten) {
  if (!NobodyCanRun(RANDINST_BINARY)) {
    GTEST_SKIP() << "\"nobody\" cannot run " << RANDINST_BINARY
                 << " (a folder above it shuts other users out)";
  }
  std::vector<std::string> paths = {"/sys/out.txt", "/proc/out.txt"};
  const std::string read_only = Path("read-only");
  const std::string writable = Path("writable");
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(read_only.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(writable.c_str(), 0777), 0);
  WriteFile("read-only/out.txt", kKept);
  WriteFile("writable/out.txt", kKept);
  for (const std::string& file : {read_only + "/out.txt", writable + "/out.txt"}) {
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  }
  ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
  paths.push_back(read_only + "/out.txt");
  paths.push_back(read_only + "/new.txt");
  paths.push_back(writable + "/out.txt");
  RunOptions options;
  options.unprivileged = true;
  const std::set<std::string> listing = Listing();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);

    const RunResult run = RunRandinst({"3", "4", path}, options);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("randinst: cannot open the output file \"" + path + "\": [^\n]+\n")))
        << run.err;
    EXPECT_EQ(Listing(), listing);
  }
  EXPECT_EQ(ReadWhole(read_only + "/out.txt"), kKept);
  EXPECT_EQ(ReadWhole(writable + "/out.txt"), kKept);
  EXPECT_FALSE(std::filesystem::exists(read_only + "/new.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(writable),
                          std::filesystem::directory_iterator()),
            1);
  chmod(read_only.c_str(), 0755);
}

// A count that an int cannot hold is turned down, not wrapped to its low
// 32 bits (4294967298 rows would read as 2, 99999999999 as 1215752191,
// 2147483648 as a negative count): one line naming it, status 1, the output
// file left as it was.
TEST_F(Randinst, ACountBeyondTheRangeOfIntIsRejectedNotWrapped) {
  const struct {
    const char* rows;
    const char* cols;
    const char* named;  // the value the message is about
  } cases[] = {
      {"4294967298", "4", "rows"},
      {"3", "4294967300", "columns"},
      {"99999999999", "4", "rows"},
      {"2147483648", "4", "rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + " " + c.cols);
    WriteFile("out.txt", kKept);
    RunOptions options;
    options.limit_memory = true;  // the wrapped 1215752191 rows stay harmless

    const RunResult run = RunRandinst({c.rows, c.cols, "out.txt"}, options);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex(std::string("randinst: the number of ") + c.named + "[^\n]*\n")))
        << run.err;
    EXPECT_EQ(run.err.find("negative"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWhole(Path("out.txt")), kKept);
  }
}

namespace {

// What a hostile case leaves on disk: each name of the scratch folder, with
// what it holds.
constexpr const char* kPrecious = "precious\n";
constexpr const char* kTheInstance = "<the instance of the seed>";

struct Entry {
  const char* name;
  const char* holds;  // kPrecious, kTheInstance, or "-> <target>" for a symbolic link
};

// The ground a case starts from.
enum class Ground {
  kNothing,
  kPreciousFile,     // k.txt holds kPrecious
  kLinkToPrecious,   // l.txt -> t.txt, which holds kPrecious
  kDanglingLink,     // l.txt -> t.txt, which does not exist
  kLinkChain,        // a.txt -> b.txt -> t.txt, which holds kPrecious
  kLinkLoop,         // l.txt -> l.txt
};

}  // namespace

// randinst on hostile ground. A write that cannot be finished (past a
// file-size limit, with SIGXFSZ ignored by the shell that starts it or left
// to randinst) leaves the old file, a link and its target untouched and no
// temporary file behind; a symbolic link stays a link, its target gets the
// instance; closed standard descriptors do not let the instance file take
// their place; seed 0 is a seed of its own.
TEST_F(Randinst, HostileCasesLeaveTheDiskAsDocumented) {
  const char* const kKTooLarge = "cannot write the output file \"k.txt\": File too large";
  const std::string instance = InstanceOfTheDraws(20240611, 200, 1000);
  const std::string seed_zero = InstanceOfTheDraws(0, 200, 1000);
  const struct {
    const char* what;
    Ground ground;
    const char* target;
    const char* shell;  // run first in a child shell, or null
    const char* seed;
    int status;
    const char* fault;  // randinst's line on standard error without "randinst: ", or ""
    std::vector<Entry> disk;
  } cases[] = {
      {"size limit, SIGXFSZ ignored", Ground::kPreciousFile, "k.txt",
       "trap '' XFSZ; ulimit -f 1;", kSeed, 1, kKTooLarge, {{"k.txt", kPrecious}}},
      {"size limit, SIGXFSZ as it comes", Ground::kPreciousFile, "k.txt", "ulimit -f 1;", kSeed,
       1, kKTooLarge, {{"k.txt", kPrecious}}},
      {"size limit through a link", Ground::kLinkToPrecious, "l.txt",
       "trap '' XFSZ; ulimit -f 1;", kSeed, 1,
       "cannot write the output file \"l.txt\": File too large",
       {{"l.txt", "-> t.txt"}, {"t.txt", kPrecious}}},
      {"size limit through a chain of links", Ground::kLinkChain, "a.txt",
       "trap '' XFSZ; ulimit -f 1;", kSeed, 1,
       "cannot write the output file \"a.txt\": File too large",
       {{"a.txt", "-> b.txt"}, {"b.txt", "-> t.txt"}, {"t.txt", kPrecious}}},
      {"size limit, a new file", Ground::kNothing, "n.txt", "trap '' XFSZ; ulimit -f 1;", kSeed,
       1, "cannot write the output file \"n.txt\": File too large", {}},
      {"an existing file replaced", Ground::kPreciousFile, "k.txt", nullptr, kSeed, 0, "",
       {{"k.txt", kTheInstance}}},
      {"a link keeps its place", Ground::kLinkToPrecious, "l.txt", nullptr, kSeed, 0, "",
       {{"l.txt", "-> t.txt"}, {"t.txt", kTheInstance}}},
      {"a chain of links", Ground::kLinkChain, "a.txt", nullptr, kSeed, 0, "",
       {{"a.txt", "-> b.txt"}, {"b.txt", "-> t.txt"}, {"t.txt", kTheInstance}}},
      {"a dangling link gets its target", Ground::kDanglingLink, "l.txt", nullptr, kSeed, 0, "",
       {{"l.txt", "-> t.txt"}, {"t.txt", kTheInstance}}},
      {"a link loop", Ground::kLinkLoop, "l.txt", nullptr, kSeed, 1,
       "cannot open the output file \"l.txt\": Too many levels of symbolic links",
       {{"l.txt", "-> l.txt"}}},
      {"standard output closed", Ground::kPreciousFile, "k.txt", "exec >&-;", kSeed, 0, "",
       {{"k.txt", kTheInstance}}},
      {"all three standard descriptors closed", Ground::kNothing, "k.txt",
       "exec <&- >&- 2>&-;", kSeed, 0, "", {{"k.txt", kTheInstance}}},
      {"seed 0 is not seed 1", Ground::kNothing, "k.txt", nullptr, "0", 0, "",
       {{"k.txt", seed_zero.c_str()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    switch (c.ground) {
      case Ground::kNothing:
        break;
      case Ground::kPreciousFile:
        WriteFile("k.txt", kPrecious);
        break;
      case Ground::kLinkToPrecious:
        WriteFile("t.txt", kPrecious);
        std::filesystem::create_symlink("t.txt", Path("l.txt"));
        break;
      case Ground::kDanglingLink:
        std::filesystem::create_symlink("t.txt", Path("l.txt"));
        break;
      case Ground::kLinkChain:
        WriteFile("t.txt", kPrecious);
        std::filesystem::create_symlink("t.txt", Path("b.txt"));
        std::filesystem::create_symlink("b.txt", Path("a.txt"));
        break;
      case Ground::kLinkLoop:
        std::filesystem::create_symlink("l.txt", Path("l.txt"));
        break;
    }
    RunOptions options;
    options.seed = c.seed;
    options.shell = c.shell;

    const RunResult run = RunRandinst({"200", "1000", c.target}, options);

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.fault[0] == '\0' ? "" : std::string("randinst: ") + c.fault + "\n");
    std::set<std::string> names;
    for (const Entry& entry : c.disk) names.insert(entry.name);
    EXPECT_EQ(Listing(), names) << "a temporary file left, or a file lost";
    for (const Entry& entry : c.disk) {
      SCOPED_TRACE(entry.name);
      const std::string holds = entry.holds;
      if (holds.rfind("-> ", 0) == 0) {
        ASSERT_TRUE(std::filesystem::is_symlink(Path(entry.name)));
        EXPECT_EQ(std::filesystem::read_symlink(Path(entry.name)).string(), holds.substr(3));
      } else {
        EXPECT_FALSE(std::filesystem::is_symlink(Path(entry.name)));
        EXPECT_EQ(ReadWhole(Path(entry.name)), holds == kTheInstance ? instance : holds);
      }
    }
  }
}

// A loop over seeds 0 to 4 writes five different instances, and seed 0 is
// not seed 16807 either, the seed whose generator state lies one draw from
// seed 1's.
TEST_F(Randinst, DistinctSeedsWriteDistinctInstances) {
  std::set<std::string> instances;
  for (const char* seed : {"0", "1", "2", "3", "4", "16807"}) {
    SCOPED_TRACE(seed);
    RunOptions options;
    options.seed = seed;
    const std::string name = std::string("seed") + seed + ".txt";

    const RunResult run = RunRandinst({"20", "40", name}, options);

    ASSERT_EQ(run.status, 0) << run.err;
    instances.insert(ReadWhole(Path(name)));
  }
  EXPECT_EQ(instances.size(), 6u);
}

// The new file takes the place of the old one with the old one's mode; a
// new file gets the mode that fopen would give it.
TEST_F(Randinst, AReplacedFileKeepsItsMode) {
  WriteFile("k.txt", kPrecious);
  ASSERT_EQ(chmod(Path("k.txt").c_str(), 0604), 0);
  const mode_t mask = umask(022);

  const RunResult replaced = RunRandinst({"3", "4", "k.txt"});
  const RunResult created = RunRandinst({"3", "4", "n.txt"});
  umask(mask);

  ASSERT_EQ(replaced.status, 0) << replaced.err;
  ASSERT_EQ(created.status, 0) << created.err;
  struct stat status;
  ASSERT_EQ(stat(Path("k.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  ASSERT_EQ(stat(Path("n.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}
