// The memory limit from the command line: a limit that leaves the search
// no room is refused before it begins, with status 2; the process keeps
// within a limit that its nodes outgrow; and a run killed
// while it keeps open nodes on disk leaves nothing that the next run in
// the same folder trips over, and its checkpoint, nodes on disk and all,
// goes on to the optimum.
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "driver/solver_mode_fixture.h"

namespace {

using namespace solver_mode_test;

class MemoryLimit : public SolverMode {};

// The cover's cost in a result block.
std::string CostOf(const RunResult& run, const std::string& file) {
  const std::string cover = BlockValue(run.out, file, "cover");
  return cover.substr(0, cover.find(' '));
}

TEST_F(MemoryLimit, ALimitThatLeavesNoRoomIsRefusedBeforeTheSearch) {
  WriteShape("tree.txt", "200 1000 2 1");
  const RunResult run = Solve({"--quiet", "--memory-limit", "1M", "tree.txt"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err.rfind("covsolve: tree.txt: the memory limit of 1.0 MB leaves no room for the "
                          "search: the instance and the search's start take ",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
  EXPECT_EQ(BlockValue(run.out, "tree.txt", "status"), "failed (the memory limit is too small)");

  const RunResult unit = Solve({"--quiet", "--memory-limit", "4GB", "tree.txt"});
  EXPECT_EQ(unit.status, 2);
  EXPECT_NE(unit.err.find("--memory-limit \"4GB\" is not a size"), std::string::npos) << unit.err;
}

// The peak resident memory of a run stays within the limit and its slack
// (1/20 of it) while the open nodes grow past what the limit leaves them:
// the rest go to disk. The limit is set between what the process holds
// at the root and what it holds after the nodes bounded.
TEST_F(MemoryLimit, TheProcessKeepsWithinTheLimitWhileItsNodesGoToDisk) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory is not the search's";
#endif
  WriteShape("nrg.txt", "1000 10000 2 7");
  const auto run = [this](const std::vector<std::string>& limits) {
    std::vector<std::string> arguments = {"--quiet", "--json", "--threads", "2",
                                          "--node-dir", folder_.string()};
    arguments.insert(arguments.end(), limits.begin(), limits.end());
    arguments.push_back("nrg.txt");
    const RunResult result = Solve(arguments);
    EXPECT_EQ(result.status, 3) << result.err;
    return nlohmann::json::parse(result.out.substr(0, result.out.find('\n')));
  };
  const long long root = run({"--node-limit", "1"})["peak_memory"];
  const long long grown = run({"--node-limit", "10000"})["peak_memory"];
  const long long mb = 1 << 20;
  const long long limit = (root + (grown - root) / 2 + mb - 1) / mb * mb;
  ASSERT_LT(limit, grown) << "the nodes must outgrow the limit for the test to say anything";
  const nlohmann::json limited =
      run({"--node-limit", "10000", "--memory-limit", std::to_string(limit / mb) + "M"});
  EXPECT_EQ(limited["status"], "node limit");
  EXPECT_EQ(limited["nodes"], 10000);
  EXPECT_GT(limited["peak_disk_nodes"].get<long long>(), 0) << limited;
  EXPECT_LE(limited["peak_memory"].get<long long>(), limit + limit / 20) << limited;
}

TEST_F(MemoryLimit, ARunKilledWithNodesOnDiskLeavesNothingTheNextRunTripsOver) {
  WriteShape("medium.txt", "400 4000 5 2");
  const RunResult whole = Solve({"--quiet", "medium.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  fs::create_directory(folder_ / "nodes");
  const std::vector<std::string> tight = {"--quiet", "--threads", "2", "--node-dir", "nodes",
                                          "--advanced", "node_memory=20000"};
  std::vector<std::string> killed = tight;
  killed.insert(killed.end(), {"--checkpoint", "medium.ck", "--checkpoint-every", "0.05",
                               "medium.txt"});
  const pid_t pid = StartCovsolve(killed);
  // Killed once its checkpoint names nodes on disk.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  const auto named = [this] {
    return fs::exists(folder_ / "medium.ck") && fs::exists(folder_ / "medium.ck.nodes") &&
           !fs::is_empty(folder_ / "medium.ck.nodes");
  };
  while (!named() && Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  Finish(pid, 60);
  ASSERT_FALSE(fs::is_empty(folder_ / "nodes")) << "the killed run's folder of nodes";

  // Another search in the same folder removes what the killed one left.
  std::vector<std::string> other = tight;
  other.push_back("medium.txt");
  const RunResult next = Solve(other);
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(CostOf(next, "medium.txt"), CostOf(whole, "medium.txt"));
  EXPECT_TRUE(fs::is_empty(folder_ / "nodes"));

  // The killed run's checkpoint goes on to the optimum, its nodes on disk
  // read from its folder of nodes, which is gone once the search is over.
  std::vector<std::string> resume = tight;
  resume.insert(resume.end(), {"--resume", "medium.ck", "--checkpoint", "medium.ck",
                               "medium.txt"});
  const RunResult resumed = Solve(resume);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(BlockValue(resumed.out, "medium.txt", "status"), "optimal");
  EXPECT_EQ(CostOf(resumed, "medium.txt"), CostOf(whole, "medium.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "medium.ck.nodes"));
  EXPECT_TRUE(fs::is_empty(folder_ / "nodes"));
}

}  // namespace
