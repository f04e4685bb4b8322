// The command line's parse: the search's options set into covsolve::Options
// by the library's option table, the command line's own beside them, and
// memory that runs out while parsing, which is not a usage error (status
// 2, "nothing solved") but a failed run, so the parse lets std::bad_alloc
// through for SolverModeMain to end with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "covsolve/option_table.h"
#include "driver/solver_options.h"
#include "support/failing_allocation.h"

TEST(SolverOptions, MemoryThatRunsOutWhileParsingIsNotAUsageError) {
  std::vector<std::string> words = {"covsolve", "--time-limit", "10", "--threads=2",
                                    "--solutions", "out", "a.txt", "b.txt", "c.txt", "--", "-d.txt"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  int failed = 0;
  for (long successes = 0;; successes++) {
    SCOPED_TRACE(testing::Message() << successes << " allocations let through");
    CommandLine line;
    ParseOutcome outcome = ParseOutcome::kUsageError;
    bool ran_out = false;
    {
      FailingAllocations failing(successes);
      try {
        outcome = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), {}, &line);
      } catch (const std::bad_alloc&) {
        ran_out = true;
      }
    }
    if (!ran_out) {
      EXPECT_EQ(outcome, ParseOutcome::kRun);
      EXPECT_EQ(line.files.size(), 4u);
      break;
    }
    failed++;
  }
  EXPECT_GT(failed, 0) << "the parse must allocate, so that the failures reach it";
}

// The command line's values reach covsolve::Options in one step, through
// the library's option table: each case's options hold what its arguments
// say, and every option they do not name holds the defaults' value.
TEST(SolverOptions, TheSearchsOptionsAreSetStraightIntoCovsolveOptions) {
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> values;  // OptionValue of each named option
  } cases[] = {
      {{"a.txt"}, {}},
      {{"--time-limit", "2.5", "a.txt"}, {{"time_limit", "2.5"}}},
      {{"--time-limit=10", "a.txt", "--time-limit", "3"}, {{"time_limit", "3"}}},
      {{"--node-limit=0", "--threads", "8", "a.txt"}, {{"node_limit", "0"}, {"threads", "8"}}},
      {{"--checkpoint", "run.ck", "--checkpoint-every", ".5", "--resume=old.ck", "a.txt"},
       {{"checkpoint", "run.ck"}, {"checkpoint_every", "0.5"}, {"resume", "old.ck"}}},
      {{"--advanced", "root_iterations=7", "--advanced=least_gain=0.5", "a.txt"},
       {{"root_iterations", "7"}, {"least_gain", "0.5"}}},
      {{"--advanced", "son_iterations=9", "--advanced", "son_iterations=11", "a.txt"},
       {{"son_iterations", "11"}}},
  };
  for (const std::string threads : {"0", "1"}) {
    covsolve::Options defaults;
    defaults.threads = std::stoi(threads);
    for (const auto& c : cases) {
      std::vector<std::string> words = {"covsolve"};
      words.insert(words.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(testing::PrintToString(words) + ", threads " + threads + " by default");
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(&word[0]);
      CommandLine line;
      ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), defaults, &line),
                ParseOutcome::kRun);
      EXPECT_EQ(line.files, std::vector<const char*>{argv[std::find(words.begin(), words.end(),
                                                                    "a.txt") - words.begin()]});
      for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
        const auto named = c.values.find(record.name);
        EXPECT_EQ(covsolve::OptionValue(record, line.options),
                  named != c.values.end() ? named->second
                                          : covsolve::OptionValue(record, defaults))
            << record.name;
      }
    }
  }
}

// The command line's own options: the format, the cover files' folder and
// the flags.
TEST(SolverOptions, TheCommandLinesOwnOptionsAreItsAlone) {
  std::vector<std::string> words = {"covsolve", "--format=rail", "--solutions", "out", "--log",
                                    "--json", "a.txt", "--", "--quiet"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  CommandLine line;
  ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), {}, &line),
            ParseOutcome::kRun);
  EXPECT_EQ(line.format, covsolve::Format::kRail);
  EXPECT_STREQ(line.solutions, "out");
  EXPECT_TRUE(line.log && line.json);
  EXPECT_FALSE(line.quiet || line.classic);
  ASSERT_EQ(line.files.size(), 2u);
  EXPECT_STREQ(line.files[1], "--quiet");
  for (const auto& [word, outcome] :
       std::vector<std::pair<std::string, ParseOutcome>>{{"--help", ParseOutcome::kHelp},
                                                         {"-h", ParseOutcome::kHelp},
                                                         {"--help-advanced",
                                                          ParseOutcome::kHelpAdvanced},
                                                         {"--version", ParseOutcome::kVersion}}) {
    std::vector<std::string> asked = {"covsolve", "a.txt", word, "--frobnicate"};
    std::vector<char*> asked_argv;
    for (std::string& each : asked) asked_argv.push_back(&each[0]);
    EXPECT_EQ(ParseCommandLine(4, asked_argv.data(), {}, &line), outcome) << word;
  }
}
