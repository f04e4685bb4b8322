// covsolve FILE... when what is around it fails or turns hostile: standard
// output that cannot be written or is closed, a stop signal, inputs that
// never end or never start, names with bytes that a terminal would obey,
// and cover files that this user may not replace. Every run is bounded in
// time, so that a regression fails instead of hanging.
#include <fcntl.h>

#include <algorithm>
#include <random>

#include "driver/interrupt_signal.h"
#include "driver/solver_mode_fixture.h"

namespace {

using namespace solver_mode_test;

// Starts covsolve in `folder` with standard output on `out_descriptor`
// (closed when -1) and standard error into `err`.
pid_t StartWithOutput(const std::vector<std::string>& args, const fs::path& folder, int out_descriptor,
                      const fs::path& err) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGINT, SIG_DFL);
  const int input = open("/dev/null", O_RDONLY);
  const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || errors < 0 || chdir(folder.c_str()) != 0) _exit(125);
  dup2(input, 0);
  dup2(errors, 2);
  if (out_descriptor >= 0) {
    dup2(out_descriptor, 1);
  } else {
    close(1);
  }
  std::vector<char*> argv = {const_cast<char*>(COVSOLVE_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(COVSOLVE_BINARY, argv.data());
  _exit(126);
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RunFaults : public SolverMode {};

// Results that do not reach standard output fail the run (status 1) with
// one message, however many writes fail, whether a later write succeeds or
// not; the files are still all solved and their covers written. A closed
// pipe is such a failed write (not the end of the program), and so is a
// standard output that was closed when covsolve started.
TEST_F(RunFaults, OutputThatCannotBeWrittenIsSaidOnceAndFailsTheRun) {
  Write("small.txt", kSmall);
  Write("ring.txt", kRing);
  fs::create_directory(folder_ / "sols");
  const std::vector<std::string> args = {"--solutions", "sols", "small.txt", "missing.txt", "ring.txt"};
  const struct {
    const char* what;
    const char* message;
  } cases[] = {
      {"a full device", "covsolve: the results cannot be written to standard output: No space left on device\n"},
      {"a pipe closed by its reader", "covsolve: the results cannot be written to standard output: Broken pipe\n"},
      {"closed", "covsolve: standard output is closed: the results reach no one\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "sols");
    fs::create_directory(folder_ / "sols");
    int out = -1;
    int ends[2] = {-1, -1};
    if (std::string(c.what) == "a full device") {
      out = open("/dev/full", O_WRONLY);
      if (out < 0) continue;
    } else if (std::string(c.what) == "a pipe closed by its reader") {
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);
      out = ends[1];
    }
    const int status = Finish(StartWithOutput(args, folder_, out, capture_ / "err"), 120);
    if (out >= 0) close(out);
    const std::string err = ReadFile(capture_ / "err");
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(Count(err, c.message), 1) << err;
    EXPECT_EQ(Count(err, "\n"), 2) << err;  // and the missing file's line
    EXPECT_EQ(Names(folder_ / "sols"), (std::set<std::string>{"small.sol", "ring.sol"}));
  }
}

// SIGTERM (a job scheduler's) and SIGHUP stop a run as SIGINT does: the
// instance in progress is reported as interrupted with its best cover,
// which is written, the files after it are not solved, and the status is
// 128 + the signal. The same signal sent again at once (as GNU timeout
// sends it, to the program and then to its process group) changes
// nothing, and no temporary file is left behind.
TEST_F(RunFaults, StopSignalsReportTheInstanceAndWriteItsCover) {
  WriteLong("long.txt");
  Write("small.txt", kSmall);
  const struct {
    int signal_number;
    int again_after_ms;  // the same signal again so long after; -1: once
    bool checkpoints;    // of long.txt alone, often, so that one is on its way
  } cases[] = {{SIGINT, -1, false}, {SIGTERM, -1, false}, {SIGHUP, -1, false},
               {SIGTERM, 0, false}, {SIGINT, 0, false},   {SIGTERM, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << strsignal(c.signal_number) << ", again after "
                                    << c.again_after_ms << " ms"
                                    << (c.checkpoints ? ", with checkpoints" : ""));
    fs::remove_all(folder_ / "sols");
    fs::create_directory(folder_ / "sols");
    fs::remove(capture_ / "err");  // the last case's, which the wait must not see
    std::vector<std::string> args = {"--log", "--solutions", "sols", "long.txt"};
    const std::vector<std::string> more =
        c.checkpoints ? std::vector<std::string>{"--checkpoint", "long.ck", "--checkpoint-every",
                                                 "0.05"}
                      : std::vector<std::string>{"small.txt"};
    args.insert(args.end(), more.begin(), more.end());
    const pid_t pid = StartCovsolve(args);
    // The search has started once its first log line with a bound is out.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(240);
    while (ReadFile(capture_ / "err").find("nodes=") == std::string::npos &&
           Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(kill(pid, c.signal_number), 0);
    if (c.again_after_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.again_after_ms));
      kill(pid, c.signal_number);
    }
    const RunResult run = Collect(Finish(pid, 120));

    EXPECT_EQ(run.status, 128 + c.signal_number) << run.out << run.err;
    for (const std::string& name : Names(folder_ / "sols")) {
      EXPECT_EQ(name, "long.sol") << "left behind";
    }
    for (const std::string& name : Names(folder_)) {
      EXPECT_EQ(name.find(".covsolve"), std::string::npos) << name << " left behind";
    }
    EXPECT_EQ(BlockValue(run.out, "long.txt", "status"), "interrupted");
    EXPECT_EQ(BlockValue(run.out, "long.txt", "solution"), "sols/long.sol");
    if (!c.checkpoints) {
      EXPECT_EQ(run.out.find("small.txt:"), std::string::npos);
      EXPECT_NE(run.out.find("\ntotal: 2 files, 0 optimal, 0 no cover, 1 stopped, 0 failed, 1 not started, "),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(Read("long.ck").rfind("covsolve checkpoint\n", 0), 0u);
    }
    const std::string cover = Read("sols/long.sol");
    EXPECT_EQ(CoverFileFault(long_instance_, cover), "");
    EXPECT_EQ(BlockValue(run.out, "long.txt", "cover").rfind(cover.substr(0, cover.find('\n')) + " (", 0),
              0u);
  }
}

// The handlers: the first signal sets the flag; the same one again within
// kRepeatedSignalSeconds is the same stop; again after that, it ends the
// process as by default (in a child, which becomes that process).
TEST(InterruptSignal, ASecondSignalEndsTheProgramOnlyWhenItComesLater) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const pid_t pid = fork();
    if (pid == 0) {
      if (!CatchInterrupts()) _exit(10);
      raise(signal_number);
      if (!InterruptRequested.load() || InterruptSignal() != signal_number) _exit(11);
      raise(signal_number);  // the same stop, sent again
      std::this_thread::sleep_for(
          std::chrono::duration<double>(kRepeatedSignalSeconds + 0.2));
      raise(SIGINT == signal_number ? SIGTERM : SIGINT);  // another kind: its first
      raise(signal_number);  // a later one: the end
      _exit(12);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number)
        << (WIFEXITED(raw) ? "exited with " + std::to_string(WEXITSTATUS(raw)) : "signalled");
  }
}

// More threads than the system will start (a limit on the processes of the
// user): the search runs on those it could start, and says so.
TEST_F(RunFaults, ThreadsThatCannotBeStartedAreDoneWithout) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
  if (!NobodyCanRun(COVSOLVE_BINARY)) GTEST_SKIP() << "the build is out of reach of other users";
  fs::permissions(folder_, fs::perms::all);
  fs::permissions(capture_, fs::perms::all);
  const std::string command = std::string("'" SHAPE_INSTANCE_BINARY "' 200 1000 2 1 > '") +
                              (folder_ / "tree.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const pid_t pid = Start("/usr/bin/prlimit",
                          {"--nproc=8:8", COVSOLVE_BINARY, "--quiet", "--threads", "64", "tree.txt"},
                          folder_, capture_ / "out", capture_ / "err", -1, true);
  const RunResult run = Collect(Finish(pid, 120));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(BlockValue(run.out, "tree.txt", "status"), "optimal") << run.out;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("^covsolve: tree.txt: the system would start "
                                                    "no more threads: the search ran on [1-8] of "
                                                    "the 64 asked for\n$")))
      << run.err;
}

// Inputs that would hold a run: an instance whose rows all share their
// columns (30,000 rows of 20 of 40 columns), which a reduction comparing
// every pair of rows took minutes on, stops at its time limit; /dev/zero,
// one endless token, fails at once; a FIFO that no one writes is waited
// for until Ctrl-C, which ends the run as documented.
TEST_F(RunFaults, InputsThatWouldHoldTheRunEndAtTheLimitOrTheSignal) {
  {
    std::mt19937 random(3);
    std::string text = "30000 40\n";
    for (int c = 0; c < 40; c++) text += std::to_string(1 + random() % 100) + " ";
    text += "\n";
    std::vector<int> columns(40);
    for (int r = 0; r < 30000; r++) {
      for (int c = 0; c < 40; c++) columns[c] = c + 1;
      std::shuffle(columns.begin(), columns.end(), random);
      text += "20";
      for (int k = 0; k < 20; k++) text += " " + std::to_string(columns[k]);
      text += "\n";
    }
    Write("wide.txt", text);
    const RunResult run = Solve({"--time-limit", "0.1", "wide.txt"}, 15);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(BlockValue(run.out, "wide.txt", "status"), "time limit");
  }
  {
    const RunResult run = Solve({"--format", "row", "/dev/zero"}, 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("covsolve: /dev/zero: line 1: the number of rows is not a decimal integer: "),
              std::string::npos)
        << run.err;
  }
  {
    ASSERT_EQ(mkfifo((folder_ / "silent").c_str(), 0600), 0);
    const pid_t pid = StartCovsolve({"silent", "small.txt"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const RunResult run = Collect(Finish(pid, 60));
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(BlockValue(run.out, "silent", "status"), "interrupted");
    EXPECT_NE(run.out.find("1 stopped, 0 failed, 1 not started"), std::string::npos) << run.out;
  }
}

// A name is shown as it is when it is plain, and quoted otherwise, in the
// block, the log lines and the messages: a newline cannot break the block's
// layout, an escape sequence cannot reach the terminal.
TEST_F(RunFaults, NamesWithControlBytesAreShownQuotedEverywhere) {
  Write("a\nb.txt", kSmall);
  fs::create_directory(folder_ / "sols");

  const RunResult run = Solve({"--log", "--solutions", "sols", "a\nb.txt", "\x1b[2J.txt"});

  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\"a\\x0Ab.txt\": 3 rows, 3 columns, 6 non-zeros\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(BlockValue(run.out, "\"a\\x0Ab.txt\"", "solution"), "\"sols/a\\x0Ab.sol\"");
  EXPECT_NE(run.out.find("\"\\x1B[2J.txt\": not read\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("covsolve: \"\\x1B[2J.txt\": the file cannot be opened: "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" file=\"a\\x0Ab.txt\"\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(Read("sols/a\nb.sol"), "5\n1 2\n");
}

// As a shell's ">" would, covsolve does not replace a cover file that its
// user may not write (the folder would allow the rename): the block says
// why, the file stays, the run fails. Run as "nobody" when the tests run as
// root, who may write anything.
TEST_F(RunFaults, ACoverFileThisUserMayNotWriteIsNotReplaced) {
  if (!NobodyCanRun(COVSOLVE_BINARY)) {
    GTEST_SKIP() << "\"nobody\" cannot run " << COVSOLVE_BINARY
                 << " (a folder above it shuts other users out)";
  }
  fs::permissions(folder_, fs::perms::all);
  fs::permissions(capture_, fs::perms::all);
  Write("small.txt", kSmall);
  fs::create_directory(folder_ / "sols");
  fs::permissions(folder_ / "sols", fs::perms::all);
  Write("sols/small.sol", "kept\n");
  fs::permissions(folder_ / "sols/small.sol", fs::perms::owner_read | fs::perms::group_read |
                                                  fs::perms::others_read);

  const pid_t pid = Start(COVSOLVE_BINARY, {"--solutions", "sols", "small.txt"}, folder_,
                          capture_ / "out", capture_ / "err", -1, true);
  const RunResult run = Collect(Finish(pid, 60));

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(BlockValue(run.out, "small.txt", "solution"), "not written (Permission denied)");
  EXPECT_EQ(run.err, "covsolve: sols/small.sol: cannot write the cover file: Permission denied\n");
  EXPECT_EQ(Read("sols/small.sol"), "kept\n");
  EXPECT_EQ(Names(folder_ / "sols"), std::set<std::string>{"small.sol"});
}

}  // namespace
