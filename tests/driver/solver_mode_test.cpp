// covsolve FILE... as a user runs it (driver/solver_mode_fixture.h): the
// usage errors, the result block and statuses, unreadable files, cover
// files, progress, Ctrl-C and --classic.
#include "covsolve/option_table.h"
#include "covsolve/version.h"
#include "driver/solver_mode_fixture.h"
#include "support/test_support.h"

namespace {

using namespace solver_mode_test;

// ---------------------------------------------------------------------------
// Usage errors: one line on standard error naming the fault, status 2, and
// nothing solved or written.

struct UsageCase {
  // The arguments after the program name, in order. Order matters to some rows: an option put last
  // has no value to take, and the clash of a cover file with an instance file is tried with the
  // two files both ways round.
  std::vector<std::string> args;
  // Looked up in the message as plain text, not as a regular expression, so quotes, dots and
  // backslashes stand for themselves. It also labels the case when a check fails.
  std::string key_words;
};

TEST_F(SolverMode, EveryUsageErrorIsOneLineAndStatus2WithNothingSolved) {
  const std::vector<UsageCase> cases = {
      {{"--frobnicate", "small.txt"}, "unknown option \"--frobnicate\""},
      {{"-x", "small.txt"}, "unknown option \"-x\""},
      // The search's options are worded as the library's option table words
      // them: the option, the value, and what it is not.
      {{"--time-limit", "-1", "small.txt"},
       "--time-limit \"-1\" is not a number of seconds (a decimal number, 0 or more)"},
      {{"--time-limit=-0.5", "small.txt"}, "--time-limit \"-0.5\" is not a number of seconds"},
      {{"--time-limit", "abc", "small.txt"}, "--time-limit \"abc\" is not a number of seconds"},
      {{"--time-limit", "1e3", "small.txt"}, "--time-limit \"1e3\" is not a number of seconds"},
      {{"--time-limit", "inf", "small.txt"}, "--time-limit \"inf\" is not a number of seconds"},
      {{"--time-limit", "1.2.3", "small.txt"}, "--time-limit \"1.2.3\" is not a number of seconds"},
      {{"--time-limit=", "small.txt"}, "--time-limit \"\" is not a number of seconds"},
      {{"--node-limit", "abc", "small.txt"}, "--node-limit \"abc\" is not a number of nodes"},
      {{"--node-limit", "1.5", "small.txt"}, "--node-limit \"1.5\" is not a number of nodes"},
      {{"--node-limit", "-3", "small.txt"},
       "--node-limit \"-3\" is not a number of nodes (a whole number, 0 or more)"},
      {{"--node-limit", "99999999999999999999", "small.txt"}, "is not a number of nodes"},
      {{"small.txt", "--time-limit"}, "--time-limit needs a value"},
      {{"small.txt", "--node-limit"}, "--node-limit needs a value"},
      {{"small.txt", "--solutions"}, "--solutions needs a value"},
      {{"--solutions", "", "small.txt"}, "--solutions \"\" is not a folder name"},
      {{"--quiet=yes", "small.txt"}, "--quiet takes no value"},
      {{"--quiet", "--log", "small.txt"}, "--quiet and --log cannot be used together"},
      {{"--quiet"}, "no instance file named"},
      {{"--"}, "no instance file named"},
      {{"--classic", "--time-limit", "5", "small.txt"}, "--time-limit is not available with --classic"},
      {{"--node-limit", "5", "--classic", "small.txt"}, "--node-limit is not available with --classic"},
      {{"--classic", "--log", "small.txt"}, "--log is not available with --classic"},
      {{"--json", "--classic", "small.txt"}, "--json is not available with --classic"},
      {{"--json=yes", "small.txt"}, "--json takes no value"},
      {{"--solutions", "sols", "small.txt", "sub/small.txt"},
       "small.txt and sub/small.txt would both write the cover file sols/small.sol"},
      {{"--time-limit", "\x1b[2J", "small.txt"}, "\"\\x1B[2J\" is not a number of seconds"},
      {{"--format", "orlib", "small.txt"}, "--format \"orlib\" is not a format"},
      {{"--threads", "-2", "small.txt"}, "--threads \"-2\" is not a number of threads"},
      {{"--threads", "5000", "small.txt"}, "--threads \"5000\" is not a number of threads"},
      {{"--checkpoint", "a.ck", "small.txt", "sub/small.txt"},
       "--checkpoint and --resume take one instance file, not 2"},
      {{"--resume", "", "small.txt"}, "--resume \"\" is not a file name"},
      {{"--checkpoint-every", "0", "small.txt"},
       "--checkpoint-every \"0\" is not a number of seconds (a decimal number above 0)"},
      {{"--classic", "--checkpoint-every=5", "small.txt"},
       "--checkpoint-every is not available with --classic"},
      {{"--time_limit", "5", "small.txt"}, "unknown option \"--time_limit\""},
      // The advanced settings, NAME=VALUE, by the names and ranges of the
      // library's table.
      {{"--advanced", "root_iterations=0", "small.txt"},
       "--advanced root_iterations \"0\" is not a whole number from 1 to 10000000"},
      {{"--advanced=whole_tolerance=0.5", "small.txt"},
       "--advanced whole_tolerance \"0.5\" is not a decimal number from 0, below 0.5"},
      {{"--advanced", "root_iteration=5", "small.txt"},
       "--advanced \"root_iteration=5\" is not an advanced setting (NAME=VALUE; covsolve "
       "--help-advanced lists them)"},
      {{"--advanced", "root_iterations", "small.txt"},
       "--advanced \"root_iterations\" is not an advanced setting"},
      {{"--advanced", "time_limit=5", "small.txt"},
       "--advanced \"time_limit=5\" is not an advanced setting"},
      {{"small.txt", "--advanced"}, "--advanced needs a value"},
      {{"--classic", "--advanced", "son_iterations=10", "small.txt"},
       "--advanced is not available with --classic"},
      {{"--help-advanced=all"}, "--help-advanced takes no value"},
      {{"--classic", "--threads", "2", "small.txt"}, "--threads is not available with --classic"},
      {{"--classic", "--resume", "a.ck", "small.txt"}, "--resume is not available with --classic"},
      {{"small.txt", "--format"}, "--format needs a value"},
      // The folder of the cover files is checked before anything is solved.
      {{"--solutions", "no-such-folder", "small.txt"},
       "--solutions no-such-folder: No such file or directory"},
      {{"--solutions", "plain-file", "small.txt"}, "--solutions plain-file: not a folder"},
      // A cover file must not overwrite an instance file of the same run,
      // in either order, nor through another name.
      {{"--solutions", ".", "small.sol", "small.txt"},
       "the cover file ./small.sol of small.txt is an instance file of this run"},
      {{"--solutions", ".", "small.txt", "small.sol"},
       "the cover file ./small.sol of small.txt is an instance file of this run"},
      {{"--solutions", ".", "link.sol", "small.txt"},
       "the cover file ./small.sol of small.txt is an instance file of this run"},
  };
  Write("small.txt", kSmall);
  Write("small.sol", kRing);
  fs::create_symlink("small.sol", folder_ / "link.sol");
  Write("plain-file", "not a folder\n");
  fs::create_directory(folder_ / "sols");
  fs::create_directory(folder_ / "sub");
  Write("sub/small.txt", kSmall);
  const std::set<std::string> before = Listing();
  for (const UsageCase& usage : cases) {
    SCOPED_TRACE(usage.key_words);
    const RunResult run = Solve(usage.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
    EXPECT_EQ(run.err.rfind("covsolve: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(usage.key_words), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(covsolve --help shows the usage)\n"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(), before);
  }
  EXPECT_EQ(Read("small.sol"), kRing);
}

TEST_F(SolverMode, HelpPrintsOnStandardOutputWithStatus0) {
  Write("small.txt", kSmall);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"small.txt", "--help"}}) {
    const RunResult run = Solve(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: covsolve [options] FILE...\n", 0), 0u) << run.out;
    for (const char* option : {"--time-limit SECONDS", "--node-limit N", "--solutions DIR",
                               "--quiet", "--log", "--json", "--classic", "--version", "--help"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    for (const char* status : {"\n  0    ", "\n  1    ", "\n  2    ", "\n  3    ", "\n  130  "}) {
      EXPECT_NE(run.out.find(status), std::string::npos) << status;
    }
    EXPECT_EQ(run.out.find("small.txt:"), std::string::npos);  // nothing solved
  }
}

// The usage lists every option of the library's table by its command-line
// name, and --help-advanced every advanced setting with its range and
// default, from the same table.
TEST_F(SolverMode, TheUsageTextsListEveryOptionOfTheTable) {
  const RunResult help = Solve({"--help"});
  const RunResult advanced = Solve({"--help-advanced"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(advanced.status, 0);
  EXPECT_EQ(advanced.err, "");
  EXPECT_EQ(advanced.out.rfind("usage: covsolve --advanced NAME=VALUE", 0), 0u) << advanced.out;
  // The help's words, each line's blanks taken together, so that a wrapped
  // text reads as one.
  const std::string flat = std::regex_replace(advanced.out, std::regex("\\s+"), " ");
  int settings = 0;
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    SCOPED_TRACE(record.name);
    std::string name = record.name;
    if (!record.advanced) {
      name = "--" + std::regex_replace(name, std::regex("_"), "-");
      EXPECT_NE(help.out.find("\n  " + name + " " + record.value_name), std::string::npos);
      EXPECT_EQ(advanced.out.find(" " + std::string(record.name) + "="), std::string::npos);
      continue;
    }
    settings++;
    const std::string entry = "\n  " + name + "=" + record.value_name;
    const std::size_t at = advanced.out.find(entry);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(std::isspace(static_cast<unsigned char>(advanced.out[at + entry.size()])));
    EXPECT_NE(flat.find(std::string(record.help) + " (" + covsolve::OptionRange(record) +
                        "; default " + covsolve::OptionDefault(record) + ")"),
              std::string::npos);
  }
  const std::regex entries("\n  [a-z_]+=");
  EXPECT_EQ(std::distance(std::sregex_iterator(advanced.out.begin(), advanced.out.end(), entries),
                          std::sregex_iterator()),
            settings);
}

// The version is the one CMakeLists.txt states, through covsolve/version.h.
TEST_F(SolverMode, VersionIsTheProjectsAsCMakeListsStatesIt) {
  ASSERT_NE(ProjectVersion(), "");
  EXPECT_EQ(std::string(COVSOLVE_VERSION), ProjectVersion());
  const RunResult version = Solve({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "covsolve " + ProjectVersion() + "\n");
}

// ---------------------------------------------------------------------------
// Statuses and the result block.

TEST_F(SolverMode, ResultBlocksAndTotalLineKeepTheirLayout) {
  Write("small.txt", kSmall);
  Write("none.txt", kUncoverable);
  Write("searched", kSearched);

  const RunResult run = Solve({"small.txt", "none.txt", "searched"});

  // A proof that no cover exists is an answer like an optimum, so none.txt does not raise the
  // status.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::regex nodes("nodes    [0-9]+\n");
  // Seconds and node counts may change with the machine or the search, so they are masked. All the
  // rest is compared as one string, which also fixes the order of the blocks and the blank line
  // after each.
  EXPECT_EQ(std::regex_replace(MaskSeconds(run.out), nodes, "nodes    <n>\n"),
            "small.txt: 3 rows, 3 columns, 6 non-zeros\n"
            "  status   optimal\n"
            "  cover    5 (2 columns)\n"
            "  bound    5 (gap 0.00%)\n"
            "  nodes    <n>\n"
            "  seconds  <s>\n"
            "\n"
            "none.txt: 2 rows, 3 columns, 1 non-zeros\n"
            "  status   no cover (row 2 is covered by no column)\n"
            "  cover    none\n"
            "  bound    none\n"
            "  nodes    <n>\n"
            "  seconds  <s>\n"
            "\n"
            "searched: 9 rows, 18 columns, 24 non-zeros\n"
            "  status   optimal\n"
            "  cover    125 (4 columns)\n"
            "  bound    125 (gap 0.00%)\n"
            "  nodes    <n>\n"
            "  seconds  <s>\n"
            "\n"
            "total: 3 files, 2 optimal, 1 no cover, 0 stopped, 0 failed, 0 not started, <s> seconds\n");
}

struct StatusCase {
  const char* name;
  std::vector<std::string> files;  // written before the run: "long", "small", "none", "bad"
  std::vector<std::string> options;
  int status;                      // exit status
  // Split at the first two bars alone, so the value's expression may contain bars of its own. It
  // has to match the whole value, not a part of it.
  std::vector<std::string> lines;  // "<file>|<key>|<value regex>"
  std::string total;               // the total line's counts, "" for one file
};

TEST_F(SolverMode, ExitStatusFollowsTheWorstOutcome) {
  const std::string cover = "[0-9]+ \\([0-9]+ columns\\)";
  const std::string gap = "[0-9]+ \\(gap [0-9]+\\.[0-9]{2}%\\)";
  const std::vector<StatusCase> cases = {
      {"optimal", {"small"}, {}, 0, {"small.txt|status|optimal"}, ""},
      // Any value within a setting's range gives the optimum.
      {"advanced settings",
       {"small"},
       {"--advanced", "root_iterations=1", "--advanced", "son_iterations=1", "--advanced",
        "min_step_factor=1"},
       0,
       {"small.txt|status|optimal", "small.txt|cover|5 \\(2 columns\\)"},
       ""},
      {"no cover", {"none"}, {}, 0, {"none.txt|status|no cover \\(row 2 is covered by no column\\)"}, ""},
      {"node limit 0",
       {"long"},
       {"--node-limit", "0"},
       3,
       {"long.txt|status|node limit", "long.txt|cover|" + cover, "long.txt|bound|" + gap},
       ""},
      // A limit of 0 s stops the instance before its search has anything
      // but the bound that holds for every cover.
      {"time limit 0",
       {"long"},
       {"--time-limit", "0"},
       3,
       {"long.txt|status|time limit", "long.txt|cover|none", "long.txt|bound|0"},
       ""},
      {"malformed",
       {"bad"},
       {},
       1,
       {"bad.txt|status|failed \\(the file cannot be read\\)", "bad.txt|cover|none"},
       ""},
      {"missing", {}, {"missing.txt"}, 1, {"missing.txt|status|failed \\(the file cannot be read\\)"}, ""},
      {"limit after no cover",
       {"none", "long"},
       {"--node-limit=0"},
       3,
       {"none.txt|status|no cover.*", "long.txt|status|node limit"},
       "2 files, 0 optimal, 1 no cover, 1 stopped, 0 failed, 0 not started"},
      {"failure before limit",
       {"long", "bad", "none"},
       {"--time-limit", "0.0"},
       1,
       {"long.txt|status|time limit", "bad.txt|status|failed.*", "none.txt|status|no cover.*"},
       "3 files, 0 optimal, 1 no cover, 1 stopped, 1 failed, 0 not started"},
  };
  const std::map<std::string, const char*> texts = {
      {"small", kSmall}, {"none", kUncoverable}, {"bad", kMalformed}};
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    for (const std::string& file : c.files) {
      if (file == "long") {
        WriteLong("long.txt");
      } else {
        Write(file + ".txt", texts.at(file));
      }
      args.push_back(file + ".txt");
    }
    const RunResult run = Solve(args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const std::string& line : c.lines) {
      const std::size_t first = line.find('|');
      const std::size_t second = line.find('|', first + 1);
      const std::string value =
          BlockValue(run.out, line.substr(0, first), line.substr(first + 1, second - first - 1));
      EXPECT_TRUE(std::regex_match(value, std::regex(line.substr(second + 1)))) << line << ": " << value;
    }
    if (!c.total.empty()) {
      EXPECT_NE(run.out.find("\ntotal: " + c.total + ", "), std::string::npos) << run.out;
    }
  }
}

// Instances that the search settles before it bounds anything: a row with
// one column takes it, a column of no cost (or below) is taken, a dearer
// column is dropped for cheaper ones, no rows need nothing.
TEST_F(SolverMode, InstancesSettledBeforeAnySearchAreSolvedToo) {
  struct SettledCase {
    const char* text;
    const char* cover_file;
  };
  // Each text gives rows and columns, the costs, then for each row its length and its columns. In
  // the first, columns 2 and 4 cost 1 each and cover all three rows, hence cost 2. In the second,
  // row 1 has column 1 alone (5) and row 2 takes the cheaper column 2 (1), hence 6. In the fourth
  // both columns are forced and -1 + 5 = 4. With no rows the cost is 0, and the line of columns
  // stays in the file, empty.
  const SettledCase cases[] = {
      {"3 4\n3 1 2 1\n2\n1 2\n3\n1 2 3\n2\n3 4\n", "2\n2 4\n"},
      {"2 3\n5 1 2\n1\n1\n2\n2 3\n", "6\n1 2\n"},
      {"2 3\n0 1 1\n2\n1 2\n2\n1 3\n", "0\n1\n"},
      {"2 2\n-1 5\n1\n1\n1\n2\n", "4\n1 2\n"},
      {"0 3\n1 2 3\n", "0\n\n"},
      {"0 0\n", "0\n\n"},
  };
  fs::create_directory(folder_ / "sols");
  std::vector<std::string> args = {"--solutions", "sols"};
  for (std::size_t i = 0; i < std::size(cases); i++) {
    // The index in the name links each file to its case, so the loop after the run can find both
    // the result block and the cover file.
    args.push_back("settled" + std::to_string(i) + ".txt");
    Write(args.back(), cases[i].text);
  }

  const RunResult run = Solve(args);

  EXPECT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < std::size(cases); i++) {
    const std::string name = "settled" + std::to_string(i);
    SCOPED_TRACE(name);
    EXPECT_EQ(BlockValue(run.out, name + ".txt", "status"), "optimal");
    EXPECT_EQ(Read("sols/" + name + ".sol"), cases[i].cover_file);
    // Checks the table itself: the expected cover has to be valid for its instance, so a slip in
    // the table cannot pass as a correct answer.
    EXPECT_EQ(CoverFileFault(cases[i].text, cases[i].cover_file), "");
  }
}

// The reader's faults go to standard error, one line each naming the file,
// the line and the fault; standard output keeps to the blocks.
TEST_F(SolverMode, FilesThatCannotBeReadAreSaidOnStandardErrorAndTheRunGoesOn) {
  Write("bad.txt", kMalformed);
  Write("small.txt", kSmall);

  const RunResult run = Solve({"missing.txt", "bad.txt", "small.txt"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "covsolve: missing.txt: the file cannot be opened: No such file or directory; not "
            "solved\n"
            "covsolve: bad.txt: line 2: the cost of column 2 is not a decimal integer: \"x\" (read "
            "as row: no format reads the file, and its line layout is not another format's); not "
            "solved\n");
  EXPECT_EQ(BlockValue(run.out, "small.txt", "status"), "optimal");
  static const std::regex block_lines("([^ \n][^\n]*: [^\n]*\n(  [a-z]+ +[^\n]*\n)+\n?)+total: [^\n]*\n");
  EXPECT_TRUE(std::regex_match(run.out, block_lines)) << run.out;
  EXPECT_NE(run.out.find("missing.txt: not read\n  status   failed (the file cannot be read)\n"),
            std::string::npos);
}

// The library asks for the format of a file that several formats fit; the
// command line says which option names it. A named format reads it.
TEST_F(SolverMode, AFileThatSeveralFormatsFitIsReadOnceItsFormatIsNamed) {
  // Rail: 3 rows, column 1 covers row 2; Steiner: 3 columns, one row of
  // columns 2, 1 and 2. Row: column 1 of row 1 is 2, outside 1 ... 1.
  Write("both.txt", "3 1\n2 1 2\n");
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "--classic" : "the solver mode");
    const RunResult run = Solve(classic ? std::vector<std::string>{"--classic", "both.txt"}
                                        : std::vector<std::string>{"both.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "covsolve: both.txt: the file fits the rail and steiner formats alike: name the "
              "format to read it in (--format FORMAT); not solved\n");
  }
  const RunResult named = Solve({"--format", "steiner", "both.txt"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out.rfind("both.txt: 1 rows, 3 columns, 2 non-zeros\n", 0), 0u) << named.out;
}

// Results that cannot reach standard output (a full disk) fail the run.
TEST_F(SolverMode, ResultsThatCannotBeWrittenFailTheRun) {
  // Every write to this device fails with "no space left", which stands in for a full disk. It
  // does not exist on every platform, hence the skip.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Write("small.txt", kSmall);

  // Started by hand rather than through Solve, because standard output has to go to the device
  // while standard error is still caught in a file.
  const int status = Finish(Start(COVSOLVE_BINARY, {"small.txt"}, folder_, "/dev/full", capture_ / "err"), 120);

  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadFile(capture_ / "err"),
            "covsolve: the results cannot be written to standard output: No space left on device\n");
}

// ---------------------------------------------------------------------------
// Cover files.

TEST_F(SolverMode, CoverFilesHoldTheCostAndTheColumnsAndAreWrittenWhole) {
  fs::create_directory(folder_ / "sols");
  fs::create_directory(folder_ / "in");
  Write("in/small.txt", kSmall);
  Write("searched", kSearched);
  Write("a.b.txt", kRing);
  Write("none.txt", kUncoverable);
  // At 30 bytes this is longer than the 15 bytes of the new cover, so writing over it without
  // cutting it short would leave a tail that the comparison below shows.
  Write("sols/searched.sol", "an older file, replaced whole\n");

  // The names cover the ways a cover file is named: the instance's folder is dropped, just the
  // last extension is replaced (a.b.txt gives a.b.sol), and a name without one gains it. The slash
  // after "sols" must not be doubled in the path reported.
  const RunResult run = Solve({"--solutions", "sols/", "in/small.txt", "searched", "a.b.txt", "none.txt"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("sols/small.sol"), "5\n1 2\n");
  EXPECT_EQ(Read("sols/searched.sol"), "125\n9 12 13 15\n");
  EXPECT_EQ(Read("sols/a.b.sol"), "4\n2 4\n");
  EXPECT_EQ(BlockValue(run.out, "in/small.txt", "solution"), "sols/small.sol");
  EXPECT_EQ(BlockValue(run.out, "none.txt", "solution"), "none (no cover to write)");
  // Nothing else in the folder: no cover file for none.txt, no temporary.
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder_ / "sols")) {
    written.insert(entry.path().filename().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"small.sol", "searched.sol", "a.b.sol"}));
}

// An instance stopped at a limit writes its best cover so far.
TEST_F(SolverMode, AnInstanceStoppedAtALimitWritesItsBestCover) {
  fs::create_directory(folder_ / "sols");
  WriteLong("long.txt");

  const RunResult run = Solve({"--solutions", "sols", "--node-limit", "20", "long.txt"});

  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(BlockValue(run.out, "long.txt", "status"), "node limit");
  const std::string cover = Read("sols/long.sol");
  // Which cover is best after so few nodes depends on the search, so no fixed text is expected.
  // The file is checked against the instance, whose text WriteLong has left in long_instance_.
  EXPECT_EQ(CoverFileFault(long_instance_, cover), "");
  // The first line of the file is the cost, and the block must start with the same one. Adding "
  // (" compares the whole number: a cost of 12 in the file would otherwise match 125 in the block.
  EXPECT_EQ(BlockValue(run.out, "long.txt", "cover").rfind(cover.substr(0, cover.find('\n')) + " (", 0),
            0u);
}

// A cover file that cannot be written fails the run (status 1) once every
// file is solved; the files before and after are solved and written.
TEST_F(SolverMode, ACoverFileThatCannotBeWrittenFailsTheRunAfterTheOtherFiles) {
  fs::create_directory(folder_ / "sols");
  fs::create_directory(folder_ / "sols/searched.sol");  // a folder where the file would go
  Write("small.txt", kSmall);
  Write("searched.txt", kSearched);
  Write("ring.txt", kRing);

  // The file whose cover cannot be written stands in the middle, so the checks on small.sol and
  // ring.sol cover both sides of the failure.
  const RunResult run = Solve({"--solutions", "sols", "small.txt", "searched.txt", "ring.txt"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Read("sols/small.sol"), "5\n1 2\n");
  EXPECT_EQ(Read("sols/ring.sol"), "4\n2 4\n");
  EXPECT_TRUE(fs::is_directory(folder_ / "sols/searched.sol"));
  // Solving and writing are judged apart: the instance keeps its "optimal" while the solution line
  // and the exit status carry the failure.
  EXPECT_EQ(BlockValue(run.out, "searched.txt", "status"), "optimal");
  EXPECT_EQ(BlockValue(run.out, "searched.txt", "solution"), "not written (Is a directory)");
  EXPECT_EQ(run.err, "covsolve: sols/searched.sol: cannot write the cover file: Is a directory\n");
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder_ / "sols")) {
    written.insert(entry.path().filename().string());
  }
  // searched.sol in this set is the blocking folder. Any other name would be a temporary file left
  // behind by the failed write.
  EXPECT_EQ(written, (std::set<std::string>{"small.sol", "searched.sol", "ring.sol"}));

}

// ---------------------------------------------------------------------------
// Progress.

const std::regex kLogLine(
    "log seconds=[0-9]+\\.[0-9]{3} nodes=[0-9]+ open=[0-9]+ disk=[0-9]+ memory=[0-9]+M "
    "cover=([0-9]+|-) bound=([0-9]+|-) "
    "gap=([0-9]+\\.[0-9]{2}%|-) file=(.*)");

// The progress lines of `err` in `lines`, and the matches of those that
// report the search; the line that says which format a file was read in
// ("log format=...") is the only other kind.
std::vector<std::smatch> LogLines(const std::string& err, std::vector<std::string>* lines) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Kept even when it does not fit the pattern, so the caller can spot foreign lines by
    // comparing the sizes of the two lists.
    if (line.rfind("log format=", 0) != 0) lines->push_back(line);
  }
  // A match holds iterators into the string it was made from. The matching therefore starts once
  // `lines` is complete, since a later push_back could move the strings, and it runs on the
  // vector's own elements. The caller must keep that vector unchanged for as long as it uses the
  // matches. Groups 1 to 4 are cover, bound, gap and file.
  std::vector<std::smatch> found;
  for (const std::string& line : *lines) {
    std::smatch match;
    if (std::regex_match(line, match, kLogLine)) found.push_back(match);
  }
  return found;
}

// The last log line of an instance shows its final cover and bound, in the
// instance's terms even when the search took columns before it searched
// (kSearched's column 9).
TEST_F(SolverMode, LogLinesAreParseableAndEndWithTheResult) {
  Write("ring.txt", kRing);
  // The blank tests that a name can be read back whole: the file comes last on the log line, so
  // everything after "file=" belongs to it.
  Write("with blank.txt", kSearched);

  const RunResult run = Solve({"--log", "ring.txt", "with blank.txt"});

  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines;
  const std::vector<std::smatch> log = LogLines(run.err, &lines);
  EXPECT_EQ(log.size(), lines.size()) << run.err;  // nothing but log lines
  // An assertion that ends the test, because back() on an empty list is undefined.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back()[4], "with blank.txt");
  EXPECT_NE(run.err.find("log format=row (the file fits the row format alone) file=ring.txt\n"),
            std::string::npos)
      << run.err;
  for (const std::string file : {"ring.txt", "with blank.txt"}) {
    SCOPED_TRACE(file);
    const std::smatch* last = nullptr;
    for (const std::smatch& line : log) {
      // Overwritten at each hit, so it ends on the file's last line, while the loop for `first`
      // keeps its first hit. Since both use the same condition, finding `last` also means that
      // `first` is not null.
      if (line[4] == file) last = &line;
    }
    ASSERT_NE(last, nullptr);
    // Before the root's run has a bound, none is shown.
    const std::smatch* first = nullptr;
    for (const std::smatch& line : log) {
      if (first == nullptr && line[4] == file) first = &line;
    }
    EXPECT_EQ((*first)[2], "-");
    const std::string cover = BlockValue(run.out, file, "cover");
    // The block says "4 (2 columns)" and the log line says "4", so the value is cut at its first
    // blank. The bound is cut in the same way before its gap.
    EXPECT_EQ(cover.substr(0, cover.find(' ')), (*last)[1]);
    const std::string bound = BlockValue(run.out, file, "bound");
    EXPECT_EQ(bound.substr(0, bound.find(' ')), (*last)[2]);
    EXPECT_EQ((*last)[3], "0.00%");
  }

  // Without --log, standard error that is not a terminal gets no progress.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"ring.txt"}, {"--quiet", "ring.txt"}}) {
    const RunResult quiet = Solve(args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
  }
}

// On a terminal: a status line redrawn in place ("\r" before each) and
// blanked at the end; --log prints lines instead; --quiet nothing.
TEST_F(SolverMode, OnATerminalTheStatusLineIsRedrawnAndClearedUnlessQuietOrLog) {
  WriteLong("long.txt");
  struct TerminalCase {
    std::vector<std::string> args;
    bool status_line;
    bool log_lines;
  };
  const std::vector<TerminalCase> cases = {
      {{"--time-limit", "2.5", "long.txt"}, true, false},
      {{"--time-limit", "2.5", "--log", "long.txt"}, false, true},
      {{"--time-limit", "2.5", "--quiet", "long.txt"}, false, false},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
      const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
      const int out = open((capture_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (slave < 0 || out < 0 || chdir(folder_.c_str()) != 0) _exit(125);
      dup2(out, 1);
      dup2(slave, 2);
      close(master);
      std::vector<char*> argv = {const_cast<char*>(COVSOLVE_BINARY)};
      for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(COVSOLVE_BINARY, argv.data());
      _exit(126);
    }
    // Read what reaches the terminal while the run goes on, so that it
    // never waits for room.
    std::string shown;
    fcntl(master, F_SETFL, O_NONBLOCK);
    int raw = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(300);
    for (bool running = true; running;) {
      running = waitpid(pid, &raw, WNOHANG) == 0 && Clock::now() < deadline;
      char chunk[4096];
      ssize_t got;
      while ((got = read(master, chunk, sizeof chunk)) > 0) shown.append(chunk, static_cast<std::size_t>(got));
      if (running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(master);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    const std::string out = ReadFile(capture_ / "out");
    EXPECT_EQ(BlockValue(out, "long.txt", "status"), "time limit");
    static const std::regex status_line(
        "\rlong\\.txt  [0-9]+\\.[0-9] s  [0-9]+ nodes  [0-9]+ open  [0-9.]+ [MG]B  cover [0-9-]+  "
        "bound [0-9-]+  gap [0-9.%-]+ *");
    const bool drawn = std::regex_search(shown, status_line);
    EXPECT_EQ(drawn, c.status_line) << shown;
    if (c.status_line) {
      // The last thing on the terminal is the line blanked out.
      EXPECT_TRUE(std::regex_search(shown, std::regex("\r +\r$"))) << shown;
    }
    EXPECT_EQ(shown.find("log seconds=") != std::string::npos, c.log_lines) << shown;
    if (!c.status_line && !c.log_lines) {
      EXPECT_EQ(shown, "");
    }
  }
}

// ---------------------------------------------------------------------------
// --classic: the batch's search on the named files.

TEST_F(SolverMode, ClassicRunsTheBatchSearchWithItsLinesAndTheSameBlock) {
  Write("searched.txt", kSearched);
  Write("none.txt", kUncoverable);
  fs::create_directory(folder_ / "sols");
  fs::create_directory(folder_ / "classic");
  // Standard input is a pipe that never ends: a key wait would hang.
  int input[2];
  // The test keeps the writing end open, so a read from this input finds neither data nor an end.
  ASSERT_EQ(pipe(input), 0);

  const pid_t pid = StartCovsolve({"--classic", "--solutions", "classic", "searched.txt", "none.txt"},
                                  input[0]);
  close(input[0]);
  const RunResult classic = Collect(Finish(pid, 120));
  // Closed after the process has finished; closing it earlier would give the input an end, and a
  // wait for a key could return unnoticed.
  close(input[1]);
  const RunResult mode = Solve({"--solutions", "sols", "searched.txt"});

  EXPECT_EQ(classic.status, 0) << classic.err;
  EXPECT_EQ(classic.err, "");
  const int sons = std::stoi(BlockValue(classic.out, "searched.txt", "nodes"));
  // Without this, a run that printed no nodes and no lines would pass the three counts below as 0
  // = 0.
  EXPECT_GT(sons, 0);
  // Each node must print one line of each of the three kinds. The newline in the searched text
  // counts them at the start of a line alone.
  EXPECT_EQ(Count(classic.out, "\nUpper bound="), sons);
  EXPECT_EQ(Count(classic.out, "\nfiglio->PartialValue="), sons);
  EXPECT_EQ(Count(classic.out, "\nLower bound="), sons);
  EXPECT_EQ(BlockValue(classic.out, "searched.txt", "status"), "optimal");
  EXPECT_EQ(BlockValue(classic.out, "searched.txt", "cover"), BlockValue(mode.out, "searched.txt", "cover"));
  EXPECT_EQ(BlockValue(classic.out, "searched.txt", "bound"), "125 (gap 0.00%)");
  EXPECT_EQ(BlockValue(classic.out, "none.txt", "status"), "no cover (row 2 is covered by no column)");
  EXPECT_NE(classic.out.find("\ntotal: 2 files, 1 optimal, 1 no cover, 0 stopped, 0 failed, 0 not started, "),
            std::string::npos);
  EXPECT_EQ(Read("classic/searched.sol"), Read("sols/searched.sol"));
  // Comparing the two modes shows that they agree; the fixed text also shows that they are right,
  // and that the files were not both missing.
  EXPECT_EQ(Read("classic/searched.sol"), "125\n9 12 13 15\n");
  EXPECT_FALSE(fs::exists(folder_ / "out.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "classic/none.sol"));
}

// The batch's loader turns down what the batch cannot solve exactly; the
// run goes on and fails at the end.
TEST_F(SolverMode, ClassicSaysWhichFilesTheBatchLoaderTurnsDown) {
  // Column 2 costs -1 and is the one column of row 2. The solver mode accepts costs below 0, as
  // the settled instances show, so this refusal belongs to --classic.
  Write("negative.txt", "2 2\n1 -1\n1\n1\n1\n2\n");
  Write("small.txt", kSmall);

  const RunResult run = Solve({"--classic", "negative.txt", "missing.txt", "small.txt"});

  EXPECT_EQ(run.status, 1);
  // "Loaded" and "read" are different failures: this file can be opened but is refused for its
  // content, while missing.txt cannot be opened at all.
  EXPECT_EQ(BlockValue(run.out, "negative.txt", "status"), "failed (the file cannot be loaded)");
  EXPECT_EQ(BlockValue(run.out, "missing.txt", "status"), "failed (the file cannot be read)");
  EXPECT_EQ(BlockValue(run.out, "small.txt", "cover"), "5 (2 columns)");
  EXPECT_EQ(run.err,
            "covsolve: negative.txt: column 2 costs -1; costs below 0 are not supported\n"
            "covsolve: missing.txt: the file cannot be opened: No such file or directory; not "
            "solved\n");
}

}  // namespace
