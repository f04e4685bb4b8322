// What the tests of covsolve FILE... share: the program started in a
// scratch folder with the instance files beside it, standard input at end
// of file, standard output and error read back afterwards; a parse of the
// cover files written here, apart from the solver; and a few instances.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/unprivileged_user.h"

namespace solver_mode_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Three rows in a ring, each covered by two of three columns costing 2, 3
// and 4: the optimum is columns 1 and 2, for 5, and the search has to bound
// it (nothing can be taken or dropped before).
constexpr const char* kSmall = "3 3\n2 3 4\n2\n1 2\n2\n2 3\n2\n1 3\n";
// Four rows in a ring of four columns costing 3 2 3 2: the optimum is
// columns 2 and 4, for 4.
constexpr const char* kRing = "4 4\n3 2 3 2\n2\n1 2\n2\n2 3\n2\n3 4\n2\n4 1\n";
// Nine rows, eighteen columns, optimum 125 (columns 9 12 13 15); the
// batch's search bounds sons to find it. Row 5 has column 9 alone, which
// the solver mode's search takes (for 17) before it searches the rest.
constexpr const char* kSearched =
    "9 18\n48 39 12 60 40 55 43 55 36 88 30 48 24 99 17 51 24 93\n"
    "2\n9 15\n2\n9 11\n3\n8 13 16\n2\n9 17\n2\n8 9\n2\n8 12\n4\n4 11 12 17\n"
    "4\n2 5 7 15\n3\n2 12 15\n";
// Row 2 lists no column, so there is no cover at all.
constexpr const char* kUncoverable = "2 3\n1 1 1\n1\n1\n0\n\n";
// A cost that is not a whole number.
constexpr const char* kMalformed = "2 2\n1 x\n1\n1\n1\n2\n";

// The long instance: 800 x 8000 at 5 %, twice the size of the largest
// public sets in each direction, whose root leaves a gap of 18 (50 against
// 68) and whose search runs for hours; written once by bench/shape_instance.
constexpr const char* kLongShape[] = {"800", "8000", "5", "1"};

struct RunResult {
  int status = -1;      // exit status, or 128 + the signal that ended it
  std::string out;      // standard output
  std::string err;      // standard error
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string MakeTemporaryFolder(const char* stem) {
  std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

// Starts `program` with `args` in `folder`, standard input from
// `input_descriptor` (or /dev/null when -1), standard output and error into
// the files named. SIGINT is given its default action in the child, as a
// shell's foreground job has it. With `unprivileged`, a child of root runs
// as "nobody" (the folders it uses must let it in).
inline pid_t Start(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& folder, const fs::path& out, const fs::path& err,
                   int input_descriptor = -1, bool unprivileged = false) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGINT, SIG_DFL);
  if (unprivileged && getuid() == 0 && !BecomeNobody()) _exit(124);
  const int input = input_descriptor >= 0 ? input_descriptor : open("/dev/null", O_RDONLY);
  const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || errors < 0 || chdir(folder.c_str()) != 0) _exit(125);
  dup2(input, 0);
  dup2(output, 1);
  dup2(errors, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(126);
}

// Waits for `pid`; a run still going after `seconds` is killed and fails
// the test.
inline int Finish(pid_t pid, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      ADD_FAILURE() << "covsolve was still running after " << seconds << " s";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A cover file's check, apart from the solver: the file is two lines, the
// cost and the columns (from 1, ascending, single blanks); the columns
// cover every row of the instance text and cost what the first line says.
// Returns "" when it holds, else what is wrong.
inline std::string CoverFileFault(const std::string& instance, const std::string& cover) {
  std::istringstream numbers(instance);
  int rows = 0, cols = 0;
  numbers >> rows >> cols;
  std::vector<long long> cost(static_cast<std::size_t>(cols));
  for (long long& c : cost) numbers >> c;
  std::vector<std::set<int>> row_cols(static_cast<std::size_t>(rows));
  for (auto& row : row_cols) {
    int count = 0;
    numbers >> count;
    for (int k = 0; k < count; k++) {
      int col = 0;
      numbers >> col;
      row.insert(col);
    }
  }
  static const std::regex layout("(-?[0-9]+)\n((?:[1-9][0-9]*(?: [1-9][0-9]*)*)?)\n");
  std::smatch parts;
  if (!std::regex_match(cover, parts, layout)) return "not two lines of numbers: " + cover;
  std::istringstream chosen(parts[2].str());
  std::set<int> picked;
  long long total = 0;
  int previous = 0;
  for (int col; chosen >> col; previous = col) {
    if (col <= previous || col > cols) return "column " + std::to_string(col) + " out of order";
    picked.insert(col);
    total += cost[static_cast<std::size_t>(col - 1)];
  }
  if (std::to_string(total) != parts[1].str()) return "the columns cost " + std::to_string(total);
  for (int r = 0; r < rows; r++) {
    bool covered = false;
    for (int col : row_cols[static_cast<std::size_t>(r)]) covered = covered || picked.count(col);
    if (!covered) return "row " + std::to_string(r + 1) + " is not covered";
  }
  return "";
}

inline std::string MaskSeconds(const std::string& text) {
  static const std::regex seconds("[0-9]+\\.[0-9]{3}( seconds\n|\n)");
  return std::regex_replace(text, seconds, "<s>$1");
}

inline int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

// The value of `key` in the result block of `file` in `out`, or "".
inline std::string BlockValue(const std::string& out, const std::string& file, const std::string& key) {
  const std::size_t block = out.find(file + ": ");
  if (block == std::string::npos) return "";
  const std::size_t end = out.find("\n\n", block);
  const std::string text = out.substr(block, end == std::string::npos ? std::string::npos : end - block);
  char padded[16];
  std::snprintf(padded, sizeof padded, "\n  %-8s ", key.c_str());
  const std::size_t at = text.find(padded);
  if (at == std::string::npos) return "";
  const std::size_t from = at + std::strlen(padded);
  return text.substr(from, text.find('\n', from) - from);
}

class SolverMode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    long_folder_ = MakeTemporaryFolder("covsolve_long");
    ASSERT_FALSE(long_folder_.empty());
    const fs::path path = fs::path(long_folder_) / "long.txt";
    const std::string command = std::string("'" SHAPE_INSTANCE_BINARY "' ") + kLongShape[0] + " " +
                                kLongShape[1] + " " + kLongShape[2] + " " + kLongShape[3] +
                                " > '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    long_instance_ = ReadFile(path);
  }
  static void TearDownTestSuite() { fs::remove_all(long_folder_); }

  void SetUp() override {
    folder_ = MakeTemporaryFolder("covsolve_mode");
    capture_ = MakeTemporaryFolder("covsolve_capture");
    ASSERT_FALSE(folder_.empty());
    ASSERT_FALSE(capture_.empty());
  }
  void TearDown() override {
    fs::remove_all(folder_);
    fs::remove_all(capture_);
  }

  void Write(const std::string& name, const std::string& text) { WriteFile(folder_ / name, text); }
  void WriteLong(const std::string& name) { Write(name, long_instance_); }
  // An instance of bench/shape_instance's shape "ROWS COLUMNS DENSITY SEED".
  void WriteShape(const std::string& name, const std::string& shape) {
    const std::string command = std::string("'" SHAPE_INSTANCE_BINARY "' ") + shape + " > '" +
                                (folder_ / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Read(const std::string& name) const { return ReadFile(folder_ / name); }

  // Every name under the scratch folder, folders included.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      names.insert(fs::relative(entry.path(), folder_).string());
    }
    return names;
  }

  pid_t StartCovsolve(const std::vector<std::string>& args, int input = -1) {
    return Start(COVSOLVE_BINARY, args, folder_, capture_ / "out", capture_ / "err", input);
  }
  RunResult Collect(int status) const {
    return RunResult{status, ReadFile(capture_ / "out"), ReadFile(capture_ / "err")};
  }
  RunResult Solve(const std::vector<std::string>& args, double seconds = 300) {
    return Collect(Finish(StartCovsolve(args), seconds));
  }

  fs::path folder_;
  fs::path capture_;
  inline static std::string long_folder_;
  inline static std::string long_instance_;
};

}  // namespace solver_mode_test
