// covsolve-mpi run whole under mpirun on this machine, with 2 and 3 ranks:
// the results of a single-threaded covsolve on a table of small and
// mid-size instances, checkpoints that either program resumes, and a run
// whose helper rank dies, which must end with a message, never hang.
#include <dirent.h>

#include <cstdlib>

#include "driver/solver_mode_fixture.h"

namespace {

using namespace solver_mode_test;

class CovsolveMpi : public SolverMode {
 protected:
  void SetUp() override {
    SolverMode::SetUp();
    // mpirun refuses root unless told (the tests may run as root); MPI's
    // own allocations outlive the program, which is not this code's leak.
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  void WriteShape(const std::string& name, const std::string& shape) {
    const std::string command = std::string("'" SHAPE_INSTANCE_BINARY "' ") + shape + " > '" +
                                (folder_ / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  pid_t StartMpi(int ranks, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--oversubscribe", "-np", std::to_string(ranks),
                                    COVSOLVE_MPI_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return Start(MPIEXEC_BINARY, all, folder_, capture_ / "out", capture_ / "err");
  }
  RunResult SolveMpi(int ranks, const std::vector<std::string>& args, double seconds = 300) {
    return Collect(Finish(StartMpi(ranks, args), seconds));
  }
};

// The cost of a block's cover ("none" without one) and its status.
std::string Outcome(const RunResult& run, const std::string& file) {
  const std::string cover = BlockValue(run.out, file, "cover");
  return BlockValue(run.out, file, "status") + ", " + cover.substr(0, cover.find(' ')) +
         ", bound " + BlockValue(run.out, file, "bound");
}

// The pids of the processes of this user whose environment says they are
// rank `rank` of an MPI job started in `folder`.
std::vector<pid_t> RankProcesses(int rank, const fs::path& folder) {
  std::vector<pid_t> pids;
  const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "cwd", error) != folder) continue;
    const std::string environment = ReadFile(entry.path() / "environ");
    std::size_t at = 0;
    while (at < environment.size()) {
      const std::size_t end = environment.find('\0', at);
      if (environment.compare(at, end - at, wanted) == 0) pids.push_back(std::stoi(name));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return pids;
}

// Every instance of a table, from one settled by the reduction to a few
// that need trees of hundreds to a thousand nodes, one without a cover and
// one that cannot be read, ends as covsolve on one thread ends it: the
// same status, cost and bound, the same exit status, and cover files that
// cover.
TEST_F(CovsolveMpi, AgreesWithOneThreadOnATableOfInstances) {
  Write("small.txt", kSmall);
  Write("searched.txt", kSearched);
  Write("none.txt", kUncoverable);
  Write("bad.txt", kMalformed);
  WriteShape("tree-78.txt", "200 1000 2 1");
  WriteShape("tree-600.txt", "300 3000 2 1");
  WriteShape("tree-1300.txt", "400 4000 5 3");
  const std::vector<std::string> files = {"small.txt", "searched.txt", "none.txt", "bad.txt",
                                          "tree-78.txt", "tree-600.txt", "tree-1300.txt"};
  std::vector<std::string> args = {"--quiet", "--threads", "1"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult one = Solve(args);
  ASSERT_EQ(one.status, 1) << one.err;  // bad.txt fails
  fs::create_directory(folder_ / "sols");
  for (int ranks : {2, 3}) {
    SCOPED_TRACE(testing::Message() << ranks << " ranks");
    std::vector<std::string> spread = {"--quiet", "--solutions", "sols"};
    spread.insert(spread.end(), files.begin(), files.end());
    const RunResult run = SolveMpi(ranks, spread);
    EXPECT_EQ(run.status, one.status) << run.err;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      EXPECT_EQ(Outcome(run, file), Outcome(one, file));
      const std::string stem = file.substr(0, file.size() - 4);
      if (fs::exists(folder_ / "sols" / (stem + ".sol"))) {
        EXPECT_EQ(CoverFileFault(Read(file), Read("sols/" + stem + ".sol")), "");
      }
    }
    // What rank 0 says of bad.txt, and nothing of the helpers' (mpirun
    // adds a note of its own on the failed status).
    EXPECT_EQ(Count(run.err, "covsolve"), 1) << run.err;
    EXPECT_NE(run.err.find("covsolve: bad.txt: line 2: "), std::string::npos) << run.err;
  }
}

// A checkpoint that covsolve-mpi writes, covsolve resumes, and the other
// way round; both go on to the optimum and count what was resumed.
TEST_F(CovsolveMpi, EitherProgramResumesTheOthersCheckpoint) {
  WriteShape("tree.txt", "400 4000 5 3");
  const RunResult whole = Solve({"--quiet", "--threads", "1", "tree.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string optimum = Outcome(whole, "tree.txt");

  const RunResult mpi_stopped =
      SolveMpi(2, {"--quiet", "--node-limit", "200", "--checkpoint", "mpi.ck", "tree.txt"});
  ASSERT_EQ(mpi_stopped.status, 3) << mpi_stopped.err;
  const RunResult resumed = Solve({"--quiet", "--resume", "mpi.ck", "tree.txt"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(Outcome(resumed, "tree.txt"), optimum);
  EXPECT_EQ(BlockValue(resumed.out, "tree.txt", "resumed").rfind(
                BlockValue(mpi_stopped.out, "tree.txt", "nodes") + " nodes, ", 0),
            0u)
      << resumed.out;

  const RunResult stopped =
      Solve({"--quiet", "--node-limit", "200", "--checkpoint", "one.ck", "tree.txt"});
  ASSERT_EQ(stopped.status, 3) << stopped.err;
  const RunResult mpi_resumed = SolveMpi(3, {"--quiet", "--resume", "one.ck", "tree.txt"});
  EXPECT_EQ(mpi_resumed.status, 0) << mpi_resumed.err;
  EXPECT_EQ(Outcome(mpi_resumed, "tree.txt"), optimum);
  EXPECT_EQ(BlockValue(mpi_resumed.out, "tree.txt", "resumed").rfind("200 nodes, ", 0), 0u)
      << mpi_resumed.out;

  // The batch's search is one process's: refused before anything runs.
  const RunResult classic = SolveMpi(2, {"--classic", "tree.txt"});
  EXPECT_EQ(classic.status, 2);
  EXPECT_NE(classic.err.find("--classic searches in one process: use covsolve"),
            std::string::npos)
      << classic.err;
}

// Checkpoints written many times a second while the helpers' replies come
// in (each reply ends the hold on the node it was sent, while the writer
// on another thread reads every node held): the run ends at its limit
// with its block, and its last checkpoint goes on.
TEST_F(CovsolveMpi, CheckpointsWrittenWhileHelpersReplyAreWhole) {
  WriteShape("tree.txt", "400 4000 2 1");
  const RunResult run = SolveMpi(5, {"--quiet", "--threads", "2", "--checkpoint", "tree.ck",
                                     "--checkpoint-every", "0.005", "--time-limit", "3",
                                     "tree.txt"});
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_EQ(BlockValue(run.out, "tree.txt", "status"), "time limit") << run.out << run.err;
  const RunResult resumed =
      Solve({"--quiet", "--resume", "tree.ck", "--node-limit", "0", "tree.txt"});
  EXPECT_EQ(resumed.status, 3) << resumed.err;
  EXPECT_EQ(BlockValue(resumed.out, "tree.txt", "resumed").rfind(
                BlockValue(run.out, "tree.txt", "nodes") + " nodes, ", 0),
            0u)
      << resumed.out << run.out;
}

// The helpers bound only what the node limit leaves, as the threads do:
// each is sent a share of what is left, counted until it replies, so that
// the ranks together never pass the limit.
TEST_F(CovsolveMpi, TheRanksTogetherStopAtTheNodeLimit) {
  WriteShape("tree.txt", "300 3000 2 1");
  for (const char* limit : {"10", "100", "400"}) {
    SCOPED_TRACE(limit);
    const RunResult run = SolveMpi(6, {"--quiet", "--node-limit", limit, "tree.txt"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(BlockValue(run.out, "tree.txt", "status"), "node limit") << run.out;
    EXPECT_LE(std::stoll(BlockValue(run.out, "tree.txt", "nodes")), std::stoll(limit)) << run.out;
  }
}

// The method's settings of the command line reach the helpers too: one
// that changes what the reduction leaves must not make their cores differ
// from rank 0's, and the search ends as it ends on one process.
TEST_F(CovsolveMpi, TheHelpersSearchWithTheCommandLinesSettings) {
  WriteShape("tree.txt", "200 1000 2 1");
  const std::vector<std::string> args = {"--quiet", "--advanced", "reduction_row_work=0",
                                         "--advanced", "son_step_factor=0.3", "tree.txt"};
  std::vector<std::string> one_thread = {"--threads", "1"};
  one_thread.insert(one_thread.end(), args.begin(), args.end());
  const RunResult one = Solve(one_thread);
  ASSERT_EQ(one.status, 0) << one.err;
  const RunResult run = SolveMpi(3, args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Outcome(run, "tree.txt"), Outcome(one, "tree.txt"));
}

// --help shows covsolve-mpi's own usage: how it is started, and what its
// ranks do; the options are covsolve's.
TEST_F(CovsolveMpi, HelpShowsItsOwnUsage) {
  const RunResult run = SolveMpi(1, {"--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("usage: mpirun -np K covsolve-mpi [options] FILE...\n", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("\n  --checkpoint FILE "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("usage: covsolve"), std::string::npos) << run.out;
}

// Ctrl-C reaches mpirun, which passes a stop signal on to the ranks: rank
// 0 ends its search and reports what it has, the helpers wait for it, and
// the cover file is written.
TEST_F(CovsolveMpi, AnInterruptEndsTheSearchWithWhatItFound) {
  WriteLong("long.txt");
  const pid_t mpirun = StartMpi(2, {"--quiet", "--solutions", ".", "long.txt"});
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (RankProcesses(1, folder_).empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(mpirun, SIGINT);
  const RunResult run = Collect(Finish(mpirun, 60));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(BlockValue(run.out, "long.txt", "status"), "interrupted") << run.out << run.err;
  EXPECT_EQ(CoverFileFault(Read("long.txt"), Read("long.sol")), "");
}

// A helper rank killed in the middle of a search (whose node rank 0 then
// waits for) ends the whole run within seconds, with mpirun's message
// naming the rank and a failed status: never a hang.
TEST_F(CovsolveMpi, ARankThatDiesEndsTheRunWithAMessage) {
  WriteLong("long.txt");
  const pid_t mpirun = StartMpi(3, {"--quiet", "long.txt"});
  std::vector<pid_t> helper;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (helper.empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    helper = RankProcesses(1, folder_);
  }
  ASSERT_EQ(helper.size(), 1u);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // well into the search
  kill(helper[0], SIGKILL);
  const RunResult run = Collect(Finish(mpirun, 60));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, -1) << "still running a minute after a rank died";
  EXPECT_NE(run.err.find("rank 1"), std::string::npos) << run.err;
  EXPECT_TRUE(RankProcesses(0, folder_).empty() && RankProcesses(2, folder_).empty())
      << "ranks left running";
}

}  // namespace
