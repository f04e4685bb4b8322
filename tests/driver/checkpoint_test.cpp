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
    // A write that the kill cut short leaves its part behind, under the
    // one name that the next write of the checkpoint takes and renames.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkpoint);
    const RunResult run = Solve({"--quiet", "--resume", c.checkpoint, c.instance});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(std::string("covsolve: ") + c.why, 0), 0u) << run.err;
    EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
    EXPECT_EQ(BlockValue(run.out, c.instance, "status"), "failed (the checkpoint does not fit)");
    EXPECT_EQ(BlockValue(run.out, c.instance, "nodes"), "0");
  }
  // The stopped run's checkpoint goes on to the optimum.
  const RunResult resumed = Solve({"--quiet", "--resume", "medium.ck", "medium.txt"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(BlockValue(resumed.out, "medium.txt", "resumed").rfind("50 nodes, ", 0), 0u)
      << resumed.out;
}

}  // namespace
