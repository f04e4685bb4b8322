// covsolve as a user runs it: the program in a scratch folder with five
// instance files, standard input at end of file, the console and out.txt
// read back afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Nine rows, eighteen columns: the root's greedy cover costs 126, and a
// search that stopped at the first leaf of that cost would report it; the
// optimum, 125, is found further on.
constexpr const char* kSearched =
    "9 18\n48 39 12 60 40 55 43 55 36 88 30 48 24 99 17 51 24 93\n"
    "2\n9 15\n2\n9 11\n3\n8 13 16\n2\n9 17\n2\n8 9\n2\n8 12\n4\n4 11 12 17\n"
    "4\n2 5 7 15\n3\n2 12 15\n";
// Two rows, each with a column of its own: the root run proves its cover.
constexpr const char* kProvedAtRoot = "2 2\n1 1\n1\n1\n1\n2\n";
// Three rows; columns 2 and 4 cover them for 2, proved at the root.
constexpr const char* kSmall = "3 4\n3 1 2 1\n2\n1 2\n3\n1 2 3\n2\n3 4\n";
// Row 2 lists no column, so there is no cover at all.
constexpr const char* kUncoverable = "2 3\n1 1 1\n1\n1\n0\n\n";

struct RunResult {
  int status = -1;
  std::string console;
  std::string errors;
};

class CovsolveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/covsolve_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  void WriteFive(const std::vector<const char*>& texts) {
    for (size_t i = 0; i < texts.size(); i++) {
      if (texts[i] != nullptr) Write("scp4" + std::to_string(i + 1) + ".txt", texts[i]);
    }
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  RunResult Solve(const std::string& arguments = "") {
    const std::string command = "cd '" + folder_.string() + "' && '" COVSOLVE_BINARY "' " +
                                arguments + " < /dev/null > console.txt 2> errors.txt";
    const int raw = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.console = Read("console.txt");
    run.errors = Read("errors.txt");
    fs::remove(folder_ / "console.txt");
    fs::remove(folder_ / "errors.txt");
    return run;
  }

  fs::path folder_;
};

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

// The records of a report, "\n \t nodes \t longest \t seconds" each.
std::vector<std::smatch> Records(const std::string& report) {
  static const std::regex record("\n \t ([0-9]+) \t ([0-9]+) \t [0-9]+\\.[0-9]{6}");
  std::vector<std::smatch> found;
  for (std::sregex_iterator it(report.begin(), report.end(), record), end; it != end; ++it) {
    found.push_back(*it);
  }
  return found;
}

const std::string kFound = "\nLa soluzione \xE8 stata trovata\n";
const std::string kNotFound = "\nLa soluzione non  \xE8 stata trovata\n";

TEST_F(CovsolveRun, SolvesFiveInstancesAndReportsEachInOutTxt) {
  WriteFive({kSearched, kProvedAtRoot, kSmall, kUncoverable, kSearched});

  const RunResult run = Solve();

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(std::regex_search(run.console, std::regex("^\tfreq test:   [0-9]+ ticks/sec\n")))
      << run.console.substr(0, 80);
  EXPECT_EQ(Count(run.console, kFound), 4);
  EXPECT_EQ(Count(run.console, kNotFound), 1);
  EXPECT_EQ(Count(run.console, "Il costo della soluzione e' 125.000000 \n"), 2);
  EXPECT_EQ(Count(run.console, "Il costo della soluzione e' 2.000000 \n"), 2);
  EXPECT_EQ(Count(run.console, "scp44.txt: row 2 is covered by no column"), 1);
  // A root that proves its cover shows that cover at level 1: its columns,
  // ascending and numbered from 0, each followed by a tab.
  EXPECT_NE(run.console.find("ho raggiunto l'ottimo" + kFound +
                             "\nIl livello e' 1 \nIl costo della soluzione e' 2.000000 \n"
                             "\n Combination vale:\n0\t1\t\n \t "),
            std::string::npos);
  EXPECT_NE(run.console.find("ho raggiunto l'ottimo" + kFound +
                             "\nIl livello e' 1 \nIl costo della soluzione e' 2.000000 \n"
                             "\n Combination vale:\n1\t3\t\n \t "),
            std::string::npos);

  const std::string report = Read("out.txt");
  const std::vector<std::smatch> records = Records(report);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(report.front(), '\n');
  EXPECT_NE(report.back(), '\n');
  EXPECT_EQ(records.front().position(), 0);
  // The counters run over the whole run: the instances without a search
  // repeat them, the second searched one adds its own sons.
  const int searched = std::stoi(records[0][1]);
  EXPECT_GT(searched, 0);
  for (int i = 1; i < 4; i++) EXPECT_EQ(std::stoi(records[i][1]), searched);
  EXPECT_EQ(std::stoi(records[4][1]), 2 * searched);
  EXPECT_EQ(records[4][2], records[0][2]);
  // Each record reaches the console as the same text.
  for (const auto& record : records) EXPECT_NE(run.console.find(record.str()), std::string::npos);
  // Every son bounded printed its three progress lines.
  EXPECT_EQ(Count(run.console, "\nUpper bound="), 2 * searched);
  EXPECT_EQ(Count(run.console, "\nfiglio->PartialValue="), 2 * searched);
  EXPECT_EQ(Count(run.console, "\nLower bound="), 2 * searched);
}

// Costs that add up to exactly 2^24 are still summed exactly in single
// precision: the instance is solved (the range's faults are the loader's
// table, tests/classic/instance_loading_test.cpp, and the hostile suite's).
TEST_F(CovsolveRun, SolvesAnInstanceWhoseCostsAddUpToExactly2To24) {
  WriteFive({"2 2\n8388608 8388608\n1\n1\n1\n2\n", kProvedAtRoot, kProvedAtRoot, kProvedAtRoot,
             kProvedAtRoot});

  const RunResult run = Solve();

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Count(run.console, "Il costo della soluzione e' 16777216.000000 \n"), 1);
  EXPECT_EQ(Count(run.console, kFound), 5);
  EXPECT_EQ(Records(Read("out.txt")).size(), 5u);
}

// Arguments used to be ignored; now any argument selects the solver mode
// (tests/driver/solver_mode_test.cpp), which neither runs the batch nor
// writes out.txt, and the batch is the run without arguments alone.
TEST_F(CovsolveRun, ArgumentsSelectTheSolverModeInsteadOfTheBatch) {
  WriteFive({kSearched, kProvedAtRoot, kSmall, kUncoverable, kProvedAtRoot});

  const RunResult plain = Solve();
  const std::string plain_report = Read("out.txt");
  fs::remove(folder_ / "out.txt");
  const RunResult with_arguments = Solve("scp41.txt --quiet");

  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain_report, "");
  EXPECT_EQ(with_arguments.status, 0);
  EXPECT_EQ(with_arguments.errors, "");
  EXPECT_EQ(with_arguments.console.rfind("scp41.txt: 9 rows, 18 columns, 24 non-zeros\n", 0), 0u)
      << with_arguments.console;
  EXPECT_EQ(Count(with_arguments.console, "freq test"), 0);
  EXPECT_EQ(Count(with_arguments.console, "La soluzione"), 0);
  EXPECT_FALSE(fs::exists(folder_ / "out.txt"));
}

}  // namespace
