// Checkpoints from the command line: a run killed at any moment goes on
// from its last checkpoint to the same optimum, and a checkpoint that does
// not fit the instance (another instance, cut short, a byte changed) is
// refused with status 2 and nothing solved.
#include <fstream>

#include "driver/solver_mode_fixture.h"

namespace {

using namespace solver_mode_test;

// An instance of the 400 x 4000 shape at 5 % whose search takes about two
// thousand nodes (about a second in a release build).
constexpr const char* kMediumShape[] = {"400", "4000", "5", "2"};

class Checkpoints : public SolverMode {
 protected:
  void WriteMedium(const std::string& name) {
    const std::string command = std::string("'" SHAPE_INSTANCE_BINARY "' ") + kMediumShape[0] + " " +
                                kMediumShape[1] + " " + kMediumShape[2] + " " + kMediumShape[3] +
                                " > '" + (folder_ / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

// Killed (SIGKILL: nothing of it runs after) once its first checkpoint is
// out and then some more, a run resumed from the checkpoint finds the
// optimum of a run that was never stopped, and says how much it resumed.
TEST_F(Checkpoints, ARunKilledAtAnyMomentGoesOnToTheSameOptimum) {
  WriteMedium("medium.txt");
  const RunResult whole = Solve({"--quiet", "medium.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The optimum's cost: the cover may be another one of the same cost.
  const auto cost_of = [](const RunResult& run) {
    const std::string cover = BlockValue(run.out, "medium.txt", "cover");
    return cover.substr(0, cover.find(' '));
  };
  const std::string optimum = cost_of(whole);

  for (int extra_ms : {0, 150, 400}) {
    SCOPED_TRACE(testing::Message() << "killed " << extra_ms << " ms after the first checkpoint");
    fs::remove(folder_ / "medium.ck");
    const pid_t pid = StartCovsolve(
        {"--quiet", "--threads", "2", "--checkpoint", "medium.ck", "--checkpoint-every", "0.05",
         "medium.txt"});
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    while (!fs::exists(folder_ / "medium.ck") && Clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(extra_ms));
    kill(pid, SIGKILL);
    Finish(pid, 60);
    ASSERT_TRUE(fs::exists(folder_ / "medium.ck"));

    const RunResult resumed =
        Solve({"--quiet", "--resume", "medium.ck", "--checkpoint", "medium.ck", "medium.txt"});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(BlockValue(resumed.out, "medium.txt", "status"), "optimal");
    EXPECT_EQ(cost_of(resumed), optimum);
    EXPECT_TRUE(std::regex_match(BlockValue(resumed.out, "medium.txt", "resumed"),
                                 std::regex("[0-9]+ nodes, [0-9]+\\.[0-9]{3} seconds")))
        << resumed.out;
    // A write that the kill cut short leaves nothing behind, or what the
    // next write of the checkpoint, from another process, removes.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), 2u) << "medium.txt, medium.ck and nothing else";
    // The checkpoint it left is of a search that is over: resumed, it is
    // optimal at once.
    const RunResult again = Solve({"--quiet", "--resume", "medium.ck", "medium.txt"});
    EXPECT_EQ(cost_of(again), optimum);
    EXPECT_EQ(BlockValue(again.out, "medium.txt", "status"), "optimal");
  }
}

// A checkpoint that does not fit is refused before anything is searched:
// one line naming the file and why, status 2.
TEST_F(Checkpoints, ACheckpointThatDoesNotFitIsRefused) {
  WriteMedium("medium.txt");
  Write("small.txt", kSmall);
  const RunResult stopped =
      Solve({"--quiet", "--node-limit", "50", "--checkpoint", "medium.ck", "medium.txt"});
  ASSERT_EQ(stopped.status, 3) << stopped.err;
  const std::string bytes = Read("medium.ck");
  ASSERT_GT(bytes.size(), 1000u);
  Write("cut.ck", bytes.substr(0, bytes.size() / 2));
  std::string flipped = bytes;
  flipped[flipped.size() / 3] ^= 0x10;
  Write("flipped.ck", flipped);
  Write("text.ck", "not a checkpoint\n");

  const struct {
    const char* checkpoint;
    const char* instance;
    const char* why;
  } cases[] = {
      {"medium.ck", "small.txt", "medium.ck: the checkpoint was written for another instance"},
      {"cut.ck", "medium.txt", "cut.ck: the checkpoint is damaged"},
      {"flipped.ck", "medium.txt", "flipped.ck: the checkpoint is damaged"},
      {"text.ck", "medium.txt", "text.ck: not a covsolve checkpoint"},
      {"missing.ck", "medium.txt", "missing.ck: the checkpoint cannot be opened: No such file"},
      // Neither holds the run: a FIFO no one writes, a device without end.
      {"fifo.ck", "medium.txt", "fifo.ck: the checkpoint is not a regular file"},
      {"/dev/zero", "medium.txt", "/dev/zero: the checkpoint is not a regular file"},
  };
  ASSERT_EQ(mkfifo((folder_ / "fifo.ck").c_str(), 0600), 0);
  for (const auto& c : cases) {
    // Also when the search would stop before it begins.
    for (const char* limit : {"10000", "0"}) {
      SCOPED_TRACE(testing::Message() << c.checkpoint << ", time limit " << limit);
      const RunResult run =
          Solve({"--quiet", "--time-limit", limit, "--resume", c.checkpoint, c.instance}, 60);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err.rfind(std::string("covsolve: ") + c.why, 0), 0u) << run.err;
      EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
      EXPECT_EQ(BlockValue(run.out, c.instance, "status"), "failed (the checkpoint does not fit)");
      EXPECT_EQ(BlockValue(run.out, c.instance, "nodes"), "0");
    }
  }
  // The stopped run's checkpoint: with no time to search, its cover and
  // nodes are what is reported; with time, it goes on to the optimum.
  const RunResult at_once =
      Solve({"--quiet", "--time-limit", "0", "--resume", "medium.ck", "medium.txt"});
  EXPECT_EQ(at_once.status, 3) << at_once.err;
  EXPECT_EQ(BlockValue(at_once.out, "medium.txt", "cover"),
            BlockValue(stopped.out, "medium.txt", "cover"))
      << at_once.out;
  EXPECT_EQ(BlockValue(at_once.out, "medium.txt", "nodes"), "50") << at_once.out;
  const RunResult resumed = Solve({"--quiet", "--resume", "medium.ck", "medium.txt"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(BlockValue(resumed.out, "medium.txt", "resumed").rfind("50 nodes, ", 0), 0u)
      << resumed.out;
}

// The checkpoint is a file the run writes, like the cover files: one that
// would overwrite an instance file, a cover file or the checkpoint to
// resume from, under any of its names, is a usage error, and nothing is
// written.
TEST_F(Checkpoints, TheCheckpointCannotBeAnotherFileOfTheRun) {
  Write("x.txt", kSmall);
  fs::create_directory(folder_ / "sols");
  fs::create_symlink("x.txt", folder_ / "link.txt");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--checkpoint", "x.txt", "x.txt"},
       "the checkpoint x.txt is an instance file of this run (x.txt)"},
      {{"--checkpoint", "./link.txt", "x.txt"},
       "the checkpoint ./link.txt is an instance file of this run (x.txt)"},
      {{"--solutions", "sols", "--checkpoint", "sols/x.sol", "x.txt"},
       "the cover file sols/x.sol of x.txt is the checkpoint sols/x.sol"},
      {{"--solutions", "sols", "--checkpoint", "sols//./x.sol", "x.txt"},
       "the cover file sols/x.sol of x.txt is the checkpoint sols//./x.sol"},
      {{"--solutions", ".", "--resume", "x.sol", "x.txt"},
       "the cover file ./x.sol of x.txt is the checkpoint to resume from (x.sol)"},
  };
  const std::set<std::string> before = Listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult run = Solve(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(std::string("covsolve: ") + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Read("x.txt"), kSmall);
    EXPECT_EQ(Listing(), before);
  }
  // Going on writing the checkpoint resumed from is what the two are for.
  ASSERT_EQ(Solve({"--quiet", "--checkpoint", "x.ck", "x.txt"}).status, 0);
  EXPECT_EQ(Solve({"--quiet", "--resume", "x.ck", "--checkpoint", "x.ck", "x.txt"}).status, 0);
}

// Two searches that write one checkpoint file at once (two runs, or two
// solves of a process) each write it whole, on names of their own: no
// write fails for the other's, and what is left is a whole checkpoint.
TEST_F(Checkpoints, TwoSearchesWritingOneCheckpointEachWriteItWhole) {
  WriteMedium("medium.txt");
  const std::vector<std::string> args = {"--quiet", "--threads", "1", "--node-limit", "400",
                                         "--checkpoint", "shared.ck", "--checkpoint-every",
                                         "0.001", "medium.txt"};
  const fs::path capture = capture_;
  const pid_t first = Start(COVSOLVE_BINARY, args, folder_, capture / "out1", capture / "err1");
  const pid_t second = Start(COVSOLVE_BINARY, args, folder_, capture / "out2", capture / "err2");
  EXPECT_EQ(Finish(first, 120), 3) << ReadFile(capture / "err1");
  EXPECT_EQ(Finish(second, 120), 3) << ReadFile(capture / "err2");
  EXPECT_EQ(ReadFile(capture / "err1"), "");
  EXPECT_EQ(ReadFile(capture / "err2"), "");
  EXPECT_EQ(Listing(), (std::set<std::string>{"medium.txt", "shared.ck"}));
  const RunResult resumed =
      Solve({"--quiet", "--node-limit", "0", "--resume", "shared.ck", "medium.txt"});
  EXPECT_EQ(BlockValue(resumed.out, "medium.txt", "resumed").rfind("400 nodes, ", 0), 0u)
      << resumed.out << resumed.err;
}

// A checkpoint or cover file that is a symbolic link is written where the
// link points (the link stays, the file it names is replaced); one that is
// not a regular file (a FIFO here) is not replaced: the run says why and
// fails.
TEST_F(Checkpoints, ALinkIsFollowedAndWhatIsNoRegularFileIsLeftAlone) {
  Write("x.txt", kSmall);
  fs::create_directory(folder_ / "store");
  fs::create_directory(folder_ / "sols");
  fs::create_symlink("../store/x.sol", folder_ / "sols" / "x.sol");  // dangling until written
  fs::create_symlink("store/x.ck", folder_ / "x.ck");
  const RunResult run =
      Solve({"--quiet", "--solutions", "sols", "--checkpoint", "x.ck", "x.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(folder_ / "sols" / "x.sol"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "x.ck"));
  EXPECT_EQ(Read("store/x.sol"), "5\n1 2\n");
  EXPECT_EQ(Read("store/x.ck").rfind("covsolve checkpoint\n", 0), 0u);

  ASSERT_EQ(mkfifo((folder_ / "fifo.ck").c_str(), 0600), 0);
  const RunResult fifo = Solve({"--quiet", "--checkpoint", "fifo.ck", "x.txt"}, 60);
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err,
            "covsolve: fifo.ck: the checkpoint cannot be written: it is not a regular file\n");
  EXPECT_EQ(BlockValue(fifo.out, "x.txt", "status"), "optimal");
  struct stat status = {};
  ASSERT_EQ(lstat((folder_ / "fifo.ck").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
