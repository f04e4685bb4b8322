// covsolve::Solve through the public interface: its answer against a brute
// force on thousands of small instances from several generators, a table
// of tiny instances with known optima, the published optima, its limits,
// the stop flag and the callbacks, a start cover, memory running out, and
// two solves at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "covsolve/covsolve.h"
#include "support/failing_allocation.h"
#include "support/helper_threads.h"
#include "support/small_instances.h"
#include "support/test_support.h"

namespace {

// "m n / costs / rows" with rows written as lists of 1-based columns.
SmallInstance Parse(const std::vector<long long>& costs, const std::vector<std::vector<int>>& rows) {
  SmallInstance instance{costs, rows};
  for (auto& row : instance.rows) {
    for (int& col : row) col -= 1;
  }
  return instance;
}

// Checks a result against the instance: a cover that covers at the cost
// said, ascending columns, a bound at most the cost.
void ExpectConsistent(const SmallInstance& instance, const covsolve::Result& result) {
  if (!result.has_cover) return;
  EXPECT_EQ(CoverCostOf(instance, result.columns), result.cost);
  EXPECT_TRUE(std::is_sorted(result.columns.begin(), result.columns.end()));
  EXPECT_LE(result.bound, result.cost);
}

// `blocks` instances drawn from `block` side by side (no row of one has a
// column of another), whose optimum, the sum of theirs, goes to *optimum.
SmallInstance SideBySide(const SmallGenerator& block, int blocks, unsigned seed,
                         long long* optimum) {
  std::mt19937 random(seed);
  SmallInstance instance;
  *optimum = 0;
  for (int b = 0; b < blocks; b++) {
    const SmallInstance drawn = DrawSmallInstance(block, &random);
    *optimum += *BruteForceOptimum(drawn);
    const int first = static_cast<int>(instance.costs.size());
    instance.costs.insert(instance.costs.end(), drawn.costs.begin(), drawn.costs.end());
    for (std::vector<int> row : drawn.rows) {
      for (int& col : row) col += first;
      instance.rows.push_back(row);
    }
  }
  return instance;
}

// An instance whose root does not settle it (found by trying seeds): 40
// rows, 120 columns, rows of 3 to 8 columns, costs 1-100.
SmallInstance NeedsASearch() {
  std::mt19937 random(160);
  SmallInstance instance;
  for (int c = 0; c < 120; c++) instance.costs.push_back(1 + static_cast<long long>(random() % 100));
  for (int r = 0; r < 40; r++) {
    std::vector<int> row;
    const int k = 3 + static_cast<int>(random() % 6);
    while (static_cast<int>(row.size()) < k) {
      const int col = static_cast<int>(random() % 120);
      if (std::find(row.begin(), row.end(), col) == row.end()) row.push_back(col);
    }
    instance.rows.push_back(row);
  }
  return instance;
}

}  // namespace

// Every answer is checked: the status, the cost against the brute force,
// the columns against the rows, the bound against the cost. The
// generators draw instances that the reduction and the root's bound
// cannot settle alone (vertex covers, rows of three from a small pool,
// unit costs), so that thousands of them are settled by branching; and
// instances of many columns a row, whose nodes are bounded by their LP
// relaxation too and branched on its solution.
// A folder for the files of this test program, in memory where the
// machine has a tmpfs: written after every node, the checkpoints' syncs
// would take most of a test's time on a disk.
std::string ScratchFolder() {
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : WriteTempFolder();
}

// A path there for a file named `name`.
std::string ScratchPath(const std::string& name) {
  return ScratchFolder() + "/covsolve-test-" + std::to_string(getpid()) + "-" + name;
}

TEST(Solve, FindsTheOptimumOfSmallRandomInstances) {
  constexpr int kInstancesPerGenerator = 1000;
  // Most are drawn so that the reduction leaves the search something to
  // do; `branching` is how many of a generator's instances must be
  // settled by branching (about half of what they are), so that a change
  // that leaves the search unchecked fails here.
  const struct {
    SmallGenerator generator;
    int branching;
  } generators[] = {
      {{"vertex cover: rows of 2 columns, unit costs", 20, 28, 10, 14, 1, 1, 2, 2, false, false,
        false}, 150},
      {{"vertex cover: rows of 2 columns, costs 1-3", 20, 28, 10, 14, 1, 3, 2, 2, false, false,
        false}, 150},
      {{"rows of 3 from a pool of 10 to 16 columns, unit costs", 20, 30, 10, 16, 1, 1, 3, 3,
        false, false, false}, 200},
      {{"rows of 3 from a pool of 10 to 16 columns, costs 1-3", 20, 30, 10, 16, 1, 3, 3, 3,
        false, false, false}, 150},
      {{"rows of 2 to 4 columns, unsorted, costs 1-100", 20, 30, 12, 16, 1, 100, 2, 4, true,
        false, false}, 150},
      {{"rows of 2 to 4 columns, unsorted, a column copied, costs 0-5", 20, 30, 12, 16, 0, 5, 2,
        4, true, true, false}, 40},
      {{"rows of 2 to 4 columns, unsorted, costs -5-20", 20, 30, 12, 16, -5, 20, 2, 4, true,
        false, false}, 50},
      {{"wide: 6 to 8 rows of 3 to 10 columns, 24 to 30 columns, a column copied, costs 1-1000",
        6, 8, 24, 30, 1, 1000, 3, 10, true, true, false}, 30},
      {{"many columns a row (an LP at each node): 10 to 14 rows of 120 to 200 from 400 to 600 "
        "columns, costs 1-3",
        10, 14, 400, 600, 1, 3, 120, 200, false, false, false}, 60},
      {{"a row without columns", 1, 8, 1, 8, 1, 30, 1, 4, false, false, true}, 0},
  };
  std::mt19937 random(141214);
  int with_disk = 0;  // instances that kept open nodes on disk
  for (const auto& drawn : generators) {
    const SmallGenerator& generator = drawn.generator;
    SCOPED_TRACE(generator.name);
    int by_reduction = 0, at_root = 0, by_branching = 0;
    for (int i = 0; i < kInstancesPerGenerator && !::testing::Test::HasFailure(); i++) {
      const SmallInstance instance = DrawSmallInstance(generator, &random);
      SCOPED_TRACE(SmallInstanceText(instance));
      const std::optional<long long> optimum = BruteForceOptimum(instance);
      // One to four threads in turn: the tree's threads share its nodes
      // and its incumbent, and more threads than cores must work too;
      // every fifth instance is searched with two helpers besides, as
      // other processes would help; and every third with room in memory
      // for one open node at most, the others kept on disk.
      covsolve::Options options;
      options.threads = 1 + i % 4;
      if (i % 3 == 2) {
        options.advanced.node_memory = 1;
        options.node_dir = ScratchFolder();
      }
      const covsolve::Instance solved = ToInstance(instance);
      std::optional<HelperThreads> helpers;
      if (i % 5 == 4) {
        helpers.emplace(std::vector<const covsolve::Instance*>{&solved, &solved});
        options.helpers = &*helpers;
      }
      const covsolve::Result result = covsolve::Solve(solved, options);
      if (!optimum.has_value()) {
        EXPECT_EQ(result.status, covsolve::Status::kNoCover);
        EXPECT_FALSE(result.has_cover);
        ASSERT_GE(result.uncovered_row, 0);
        EXPECT_TRUE(instance.rows[result.uncovered_row].empty());
        continue;
      }
      EXPECT_EQ(result.status, covsolve::Status::kOptimal);
      ASSERT_TRUE(result.has_cover);
      EXPECT_EQ(result.cost, *optimum);
      EXPECT_EQ(result.bound, *optimum);
      ExpectConsistent(instance, result);
      if (result.core_rows == 0) {
        by_reduction++;
      } else if (result.nodes == 1) {
        at_root++;
      } else {
        by_branching++;
      }
      if (result.peak_disk_nodes > 0) with_disk++;
    }
    // How the instances were settled, for the record (and the check that
    // the search was reached).
    std::printf("%s: %d by the reduction, %d at the root, %d by branching\n", generator.name,
                by_reduction, at_root, by_branching);
    EXPECT_GE(by_branching, drawn.branching) << "too few instances reach the search";
  }
  std::printf("%d instances kept open nodes on disk\n", with_disk);
  EXPECT_GE(with_disk, 20) << "too few instances keep open nodes on disk";
}

TEST(Solve, SettlesTinyInstancesWithKnownOptima) {
  const struct {
    const char* what;
    std::vector<long long> costs;
    std::vector<std::vector<int>> rows;  // 1-based columns
    long long optimum;
    std::vector<int> cover;              // 0-based, when it is the only optimum
    bool no_cover;
  } cases[] = {
      {"a single row", {5, 3, 4}, {{1, 2, 3}}, 3, {1}, false},
      {"a single column", {7}, {{1}, {1}, {1}}, 7, {0}, false},
      {"a column that covers everything", {10, 4, 4, 4}, {{1, 2}, {1, 3}, {1, 4}}, 10, {0}, false},
      {"ties: either of two columns", {2, 2}, {{1, 2}}, 2, {}, false},
      {"repeated identical columns", {3, 3, 3, 1}, {{1, 2, 3}, {1, 2, 3, 4}}, 3, {}, false},
      {"zero-cost columns are free", {0, 5, 0}, {{1, 2}, {2, 3}}, 0, {0, 2}, false},
      {"a column listed twice in a row", {4, 6}, {{1, 1, 2}, {2}}, 6, {1}, false},
      {"a row that no column covers", {1, 1}, {{1}, {}, {2}}, 0, {}, true},
      {"no rows at all", {3, 1}, {}, 0, {}, false},
      {"no rows and no columns", {}, {}, 0, {}, false},
      {"a negative cost is always taken", {-2, 5, 1}, {{2, 3}}, -1, {0, 2}, false},
      {"the greedy's pick is not optimal", {3, 2, 2}, {{1, 2}, {1, 3}}, 3, {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallInstance instance = Parse(c.costs, c.rows);
    const covsolve::Result result = covsolve::Solve(ToInstance(instance));
    if (c.no_cover) {
      EXPECT_EQ(result.status, covsolve::Status::kNoCover);
      EXPECT_EQ(result.uncovered_row, 1);
      continue;
    }
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, c.optimum);
    EXPECT_EQ(CoverCostOf(instance, result.columns), c.optimum);
    if (!c.cover.empty()) {
      EXPECT_EQ(result.columns, c.cover);
    }
  }
}

// The optima that OR-Library publishes for sets 4, 5 and 6, from the files
// themselves (skipped where they are absent).
TEST(Solve, ProvesThePublishedOptimaOfSetsFourToSix) {
  const struct {
    const char* file;
    long long optimum;
  } cases[] = {
      {"scp41.txt", 429}, {"scp42.txt", 512}, {"scp43.txt", 516}, {"scp44.txt", 494},
      {"scp45.txt", 512}, {"scp46.txt", 560}, {"scp47.txt", 430}, {"scp48.txt", 492},
      {"scp49.txt", 641}, {"scp410.txt", 514}, {"scp51.txt", 253}, {"scp52.txt", 302},
      {"scp53.txt", 226}, {"scp54.txt", 242}, {"scp55.txt", 211}, {"scp56.txt", 213},
      {"scp57.txt", 293}, {"scp58.txt", 288}, {"scp59.txt", 279}, {"scp510.txt", 265},
      {"scp61.txt", 138}, {"scp62.txt", 146}, {"scp63.txt", 145}, {"scp64.txt", 131},
      {"scp65.txt", 161},
  };
  int found = 0;
  for (const auto& c : cases) {
    const std::string path = OrlibPath(c.file);
    if (path.empty()) continue;
    found++;
    SCOPED_TRACE(c.file);
    const covsolve::Result result = covsolve::Solve(covsolve::ReadInstance(path));
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, c.optimum);
  }
  if (found == 0) GTEST_SKIP() << "the OR-Library instances are absent";
}

// The files of the harder classes that finish within seconds: the two
// smaller Steiner triple covering instances, read in their published
// format (skipped where the shared folder is absent).
TEST(Solve, ProvesTheHardFilesThatFinishInSeconds) {
  const struct {
    const char* file;
    long long optimum;
  } cases[] = {{"hard/stn27.txt", 18}, {"hard/stn45.txt", 30}};
  for (const auto& c : cases) {
    const std::string path = SharedPath(c.file);
    if (path.empty()) GTEST_SKIP() << c.file << " is absent";
    SCOPED_TRACE(c.file);
    const covsolve::Result result = covsolve::Solve(covsolve::ReadInstance(path));
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, c.optimum);
  }
}

// Large crew-scheduling instances (a thousand rows and more, many columns
// a row) have their root's cover refined by dives, which take columns and
// bound the rest again and again: on copies of small instances of many
// columns a row, side by side (so that the optimum is the sum of theirs),
// every cover found must cover at the cost said and the bound stay below
// the optimum, on one thread and on two.
TEST(Solve, RefinesLargeCrewInstancesWithCheckedCovers) {
  const SmallGenerator block{"", 12, 12, 400, 400, 1, 3, 100, 150, false, false, false};
  long long optimum = 0;
  const SmallInstance instance = SideBySide(block, 90, 1215, &optimum);
  const covsolve::Instance solved = ToInstance(instance);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    covsolve::Options options;
    options.threads = threads;
    options.node_limit = 20;
    const covsolve::Result result = covsolve::Solve(solved, options);
    ASSERT_TRUE(result.has_cover);
    EXPECT_GT(result.core_rows, 1000) << "the fixture must reach the dives";
    ExpectConsistent(instance, result);
    EXPECT_GE(result.cost, optimum);
    EXPECT_LE(result.bound, optimum);
    if (result.status == covsolve::Status::kOptimal) {
      EXPECT_EQ(result.cost, optimum);
    }
  }
}

// A stopped search reports the best cover found, a bound not above it, and
// the limit that stopped it; the same instance without limits is optimal.
TEST(Solve, StopsAtItsLimitsWithTheBestCoverAndBound) {
  const SmallInstance small = NeedsASearch();
  const covsolve::Instance instance = ToInstance(small);
  // One thread, so that the node limits below meet the same search.
  covsolve::Options one_thread;
  one_thread.threads = 1;
  const covsolve::Result full = covsolve::Solve(instance, one_thread);
  ASSERT_EQ(full.status, covsolve::Status::kOptimal);
  ASSERT_GT(full.nodes, 1) << "the fixture must need a search";

  const std::atomic<bool> stop{true};
  covsolve::Options node_limit_zero;
  node_limit_zero.node_limit = 0;
  covsolve::Options node_limit_one;
  node_limit_one.node_limit = 1;
  covsolve::Options time_limit;
  time_limit.time_limit = 0.0;
  covsolve::Options stopped;
  stopped.stop = &stop;
  const struct {
    const char* what;
    const covsolve::Options* options;
    covsolve::Status status;
  } cases[] = {
      {"node limit 0: within the root", &node_limit_zero, covsolve::Status::kNodeLimit},
      {"node limit 1: the root alone", &node_limit_one, covsolve::Status::kNodeLimit},
      {"time limit 0", &time_limit, covsolve::Status::kTimeLimit},
      {"stopped from the start", &stopped, covsolve::Status::kInterrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const covsolve::Result result = covsolve::Solve(instance, *c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_LE(result.bound, full.cost);
    if (result.has_cover) {
      EXPECT_GE(result.cost, full.cost);
    }
    ExpectConsistent(small, result);
  }
  // The last progress report of a stopped search says what its result
  // says: its open nodes still count, so its bound is not the cover's.
  {
    covsolve::Options watched = node_limit_one;
    covsolve::Progress last{};
    watched.on_progress = [&last](const covsolve::Progress& progress) { last = progress; };
    const covsolve::Result result = covsolve::Solve(instance, watched);
    ASSERT_TRUE(last.has_bound);
    EXPECT_EQ(last.bound, result.bound);
    EXPECT_LT(last.bound, full.cost);
    EXPECT_GT(last.open_nodes, 0);
    EXPECT_EQ(last.nodes, result.nodes);
  }
  // A limit of 0 stops the root's own run at its first look; a limit of 1
  // lets it end, so its bound is the stronger.
  EXPECT_LT(covsolve::Solve(instance, node_limit_zero).bound,
            covsolve::Solve(instance, node_limit_one).bound);
  // A node limit that the search does not pass changes nothing, also when
  // it is reached with the last node, nothing being left open.
  for (long long limit : {full.nodes, full.nodes + 10}) {
    SCOPED_TRACE(testing::Message() << "node limit " << limit);
    covsolve::Options roomy = one_thread;
    roomy.node_limit = limit;
    const covsolve::Result result = covsolve::Solve(instance, roomy);
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, full.cost);
    EXPECT_EQ(result.bound, full.cost);
  }
}

// The callbacks see every better cover, each cheaper than the last and the
// last the optimum, and progress whose figures only move the right way; a
// callback that sets the stop flag stops the search, one that throws ends
// it with its exception.
TEST(Solve, CallbacksSeeEachBetterCoverAndCanStopTheSearch) {
  const SmallInstance small = NeedsASearch();
  const covsolve::Instance instance = ToInstance(small);
  std::vector<long long> costs;
  std::vector<covsolve::Progress> reports;
  covsolve::Options options;
  options.on_cover = [&](long long cost, const std::vector<int>& columns) {
    EXPECT_EQ(CoverCostOf(small, columns), cost);
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    costs.push_back(cost);
  };
  options.on_progress = [&](const covsolve::Progress& progress) { reports.push_back(progress); };
  const covsolve::Result result = covsolve::Solve(instance, options);
  ASSERT_FALSE(costs.empty());
  EXPECT_TRUE(std::is_sorted(costs.rbegin(), costs.rend()));
  EXPECT_EQ(std::adjacent_find(costs.begin(), costs.end()), costs.end());
  EXPECT_EQ(costs.back(), result.cost);
  ASSERT_FALSE(reports.empty());
  for (std::size_t i = 1; i < reports.size(); i++) {
    EXPECT_GE(reports[i].nodes, reports[i - 1].nodes);
    EXPECT_GE(reports[i].bound, reports[i - 1].bound);
  }
  EXPECT_EQ(reports.back().cover_cost, result.cost);
  EXPECT_EQ(reports.back().bound, result.cost);

  std::atomic<bool> stop{false};
  covsolve::Options stopping;
  stopping.stop = &stop;
  stopping.on_cover = [&stop](long long, const std::vector<int>&) { stop.store(true); };
  const covsolve::Result stopped = covsolve::Solve(instance, stopping);
  EXPECT_EQ(stopped.status, covsolve::Status::kInterrupted);
  EXPECT_TRUE(stopped.has_cover);
  ExpectConsistent(small, stopped);

  covsolve::Options throwing;
  throwing.on_progress = [](const covsolve::Progress&) { throw std::runtime_error("enough"); };
  EXPECT_THROW(covsolve::Solve(instance, throwing), std::runtime_error);
}

// A start cover is the first incumbent: the optimum is still found, and a
// start that is the optimum is what a search stopped at once returns (at
// its node limit, or at a time limit of 0, before the reduction ends). A
// start that is not a cover is refused.
TEST(Solve, StartsFromAKnownCoverAndRefusesOneThatIsNot) {
  const SmallInstance small = NeedsASearch();
  const covsolve::Instance instance = ToInstance(small);
  const covsolve::Result full = covsolve::Solve(instance);
  std::vector<int> everything(small.costs.size());
  for (std::size_t c = 0; c < everything.size(); c++) everything[c] = static_cast<int>(c);

  covsolve::Options dear;
  dear.start = everything;
  const covsolve::Result from_dear = covsolve::Solve(instance, dear);
  EXPECT_EQ(from_dear.status, covsolve::Status::kOptimal);
  EXPECT_EQ(from_dear.cost, full.cost);

  covsolve::Options optimal;
  optimal.start = full.columns;
  std::reverse(optimal.start.begin(), optimal.start.end());
  optimal.node_limit = 0;
  const covsolve::Result from_optimal = covsolve::Solve(instance, optimal);
  EXPECT_EQ(from_optimal.cost, full.cost);
  EXPECT_EQ(from_optimal.columns, full.columns);
  // Stopped before the reduction is done, too.
  optimal.node_limit = -1;
  optimal.time_limit = 0;
  const covsolve::Result at_once = covsolve::Solve(instance, optimal);
  EXPECT_EQ(at_once.status, covsolve::Status::kTimeLimit);
  EXPECT_EQ(at_once.cost, full.cost);
  EXPECT_EQ(at_once.columns, full.columns);

  for (const std::vector<int>& start : {std::vector<int>{0}, std::vector<int>{0, 120}}) {
    covsolve::Options bad;
    bad.start = start;
    EXPECT_THROW(covsolve::Solve(instance, bad), covsolve::Error);
  }
}


// Options that cannot be meant are refused before anything runs: a
// negative count of threads, a time between checkpoints that is not above
// 0 (NaN too: it would write one after every node), a checkpoint's name
// with a NUL byte (which would cut it short).
TEST(Solve, RefusesOptionsThatCannotBeMeant) {
  const covsolve::Instance instance = ToInstance(NeedsASearch());
  const auto with = [](void (*set)(covsolve::Options*)) {
    covsolve::Options options;
    set(&options);
    return options;
  };
  const struct {
    covsolve::Options options;
    const char* fault;
  } cases[] = {
      {with([](covsolve::Options* o) { o->threads = -1; }),
       "the number of threads is negative: -1"},
      {with([](covsolve::Options* o) { o->checkpoint_every = 0; }),
       "the time between checkpoints must be above 0 seconds"},
      {with([](covsolve::Options* o) { o->checkpoint_every = std::nan(""); }),
       "the time between checkpoints must be above 0 seconds"},
      {with([](covsolve::Options* o) { o->checkpoint = std::string("a.ck\0b", 6); }),
       "the name of a checkpoint file holds a NUL byte"},
      {with([](covsolve::Options* o) { o->resume = std::string("a.ck\0b", 6); }),
       "the name of a checkpoint file holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      covsolve::Solve(instance, c.options);
      ADD_FAILURE() << "not refused";
    } catch (const covsolve::Error& error) {
      EXPECT_EQ(error.fault(), c.fault);
    }
  }
}

// Running out of memory at any allocation: Solve either throws
// std::bad_alloc before the search has anything, or returns what it found
// (status kOutOfMemory: a valid cover, a bound at most the optimum), and
// holds nothing afterwards (the sanitizer build's leak check). Each
// allocation in turn is made to fail until a run gets through all of them:
// on one thread, and on four, where the allocations that fail include
// those that start the threads after the first ones already run.
TEST(Solve, RunningOutOfMemoryKeepsWhatWasFoundAndLosesNothing) {
  const SmallInstance small = NeedsASearch();
  const covsolve::Instance instance = ToInstance(small);
  const covsolve::Result full = covsolve::Solve(instance);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    covsolve::Options options;
    options.threads = threads;
    int partial = 0;
    long successes = 0;
    for (; successes < 100000; successes++) {
      std::optional<covsolve::Result> result;
      try {
        FailingAllocations failing(successes);
        result = covsolve::Solve(instance, options);
      } catch (const std::bad_alloc&) {
        continue;
      }
      if (result->status == covsolve::Status::kOutOfMemory) {
        partial++;
        EXPECT_LE(result->bound, full.cost);
        if (result->has_cover) {
          EXPECT_GE(result->cost, full.cost);
        }
        ExpectConsistent(small, *result);
        continue;
      }
      EXPECT_EQ(result->status, covsolve::Status::kOptimal);
      EXPECT_EQ(result->cost, full.cost);
      break;
    }
    EXPECT_GT(partial, 10) << "the failures must reach the search's nodes";
  }
}

// One allocation that fails, when all the others succeed (a large one, say,
// where the small ones still fit): a thread that fails while it expands a
// node leaves the node to the last checkpoint, which reads it (the
// sanitizer build sees any read of a freed node), a checkpoint that fails
// is said as that alone, and a result is consistent. On one thread, where
// the run is the same each time, a cover the search has found is never
// lost to a failure before its last report: only the few allocations that
// follow it (the result's own) may throw.
TEST(Solve, OneAllocationThatFailsCostsNoCoverFound) {
  const SmallInstance small = NeedsASearch();
  const covsolve::Instance instance = ToInstance(small);
  const covsolve::Result full = covsolve::Solve(instance);
  const std::string checkpoint = ScratchPath("one.ck");
  for (int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    covsolve::Options options;
    options.threads = threads;
    options.checkpoint = checkpoint;
    // After every node on one thread, whose runs are the same each time;
    // the last checkpoint, written however the search ends, on four.
    options.checkpoint_every = threads == 1 ? 1e-9 : 60;
    bool found = false;
    long last_report = 0;  // the allocations made when the last report came
    options.on_cover = [&found](long long, const std::vector<int>&) { found = true; };
    options.on_progress = [&last_report](const covsolve::Progress&) {
      last_report = AllocationsMade();
    };
    const long before = AllocationsMade();
    covsolve::Solve(instance, options);
    const long reported = last_report - before;
    int stopped = 0;
    int unwritten = 0;
    for (long index = 0; index < 200000; index++) {
      SCOPED_TRACE(testing::Message() << "allocation " << index << " fails");
      found = false;
      std::optional<covsolve::Result> result;
      bool failed = false;
      try {
        FailingAllocations none_but_one(-1);
        FailOneAllocation(index);
        result = covsolve::Solve(instance, options);
        failed = OneAllocationFailed();
      } catch (const std::bad_alloc&) {
        if (threads == 1 && index < reported) {
          EXPECT_FALSE(found) << "a cover found, then lost";
        }
        continue;
      }
      if (!failed) break;  // the run takes fewer allocations than `index`
      ExpectConsistent(small, *result);
      EXPECT_LE(result->bound, full.cost);
      if (result->status == covsolve::Status::kOutOfMemory) stopped++;
      if (!result->checkpoint_fault.empty()) {
        unwritten++;
        EXPECT_EQ(result->checkpoint_fault.rfind("the checkpoint cannot be written: ", 0), 0u)
            << result->checkpoint_fault;
      }
    }
    EXPECT_GT(stopped, 10) << "the failures must reach the search's nodes";
    if (threads == 1) {
      EXPECT_GT(unwritten, 10) << "the failures must reach the checkpoints";
    }
  }
  unlink(checkpoint.c_str());
}

// Rows of three of 40 columns costing 1 or 2, drawn from `random`: such
// instances need trees of dozens to hundreds of nodes.
SmallInstance TreeInstance(std::mt19937* random) {
  SmallInstance small;
  for (int c = 0; c < 40; c++) small.costs.push_back(1 + static_cast<long long>((*random)() % 2));
  for (int r = 0; r < 120; r++) {
    std::vector<int> row;
    while (row.size() < 3) {
      const int col = static_cast<int>((*random)() % 40);
      if (std::find(row.begin(), row.end(), col) == row.end()) row.push_back(col);
    }
    small.rows.push_back(row);
  }
  return small;
}

// The tree searched by several threads, and by helpers as other processes
// would help (run under ThreadSanitizer in its build): the same optimum as
// one thread, a bound that meets it, and one thread bounds the same nodes
// from run to run; a search that several threads or helpers stop at a node
// limit keeps a valid cover and bound.
TEST(Solve, ThreadsShareTheTreeAndFindTheSameOptimum) {
  const std::string checkpoint = ScratchPath("threads.ck");
  std::mt19937 random(77);
  long long nodes = 0;
  int sent_to_helpers = 0;
  for (int i = 0; i < 10; i++) {
    const SmallInstance small = TreeInstance(&random);
    SCOPED_TRACE(SmallInstanceText(small));
    const covsolve::Instance instance = ToInstance(small);
    covsolve::Options one;
    one.threads = 1;
    const covsolve::Result first = covsolve::Solve(instance, one);
    const covsolve::Result again = covsolve::Solve(instance, one);
    nodes += first.nodes;
    EXPECT_EQ(again.nodes, first.nodes);
    EXPECT_EQ(again.columns, first.columns);
    for (int threads : {2, 4}) {
      covsolve::Options many;
      many.threads = threads;
      const covsolve::Result result = covsolve::Solve(instance, many);
      EXPECT_EQ(result.status, covsolve::Status::kOptimal);
      EXPECT_EQ(result.cost, first.cost);
      EXPECT_EQ(result.bound, first.cost);
      ExpectConsistent(small, result);
      many.node_limit = first.nodes / 2;
      const covsolve::Result stopped = covsolve::Solve(instance, many);
      // The threads take the limit's last nodes one at a time.
      EXPECT_LE(stopped.nodes, many.node_limit);
      if (stopped.status == covsolve::Status::kNodeLimit) {
        EXPECT_EQ(stopped.nodes, many.node_limit);
      }
      EXPECT_LE(stopped.bound, first.cost);
      if (stopped.has_cover) {
        EXPECT_GE(stopped.cost, first.cost);
      }
      ExpectConsistent(small, stopped);
    }
    for (int helper_count : {1, 3}) {
      SCOPED_TRACE(testing::Message() << helper_count << " helpers");
      HelperThreads helpers(std::vector<const covsolve::Instance*>(helper_count, &instance));
      covsolve::Options spread;
      spread.threads = 1;
      spread.helpers = &helpers;
      // A checkpoint after every node, written while replies come in.
      if (helper_count == 3) {
        spread.checkpoint = checkpoint;
        spread.checkpoint_every = 1e-9;
      }
      const covsolve::Result result = covsolve::Solve(instance, spread);
      EXPECT_EQ(result.status, covsolve::Status::kOptimal);
      EXPECT_EQ(result.cost, first.cost);
      EXPECT_EQ(result.bound, first.cost);
      EXPECT_EQ(result.checkpoint_fault, "");
      ExpectConsistent(small, result);
      spread.node_limit = first.nodes / 2;
      const covsolve::Result stopped = covsolve::Solve(instance, spread);
      // The helpers bound only their share of what the limit leaves.
      EXPECT_LE(stopped.nodes, spread.node_limit);
      EXPECT_LE(stopped.bound, first.cost);
      ExpectConsistent(small, stopped);
      EXPECT_TRUE(helpers.lost().empty());
      sent_to_helpers += helpers.answered();
    }
  }
  EXPECT_GT(nodes, 300) << "the fixtures must need a tree";
  // How many go to the helpers depends on how fast the threads run: 45
  // and more, from run to run, on a machine of two cores.
  EXPECT_GT(sent_to_helpers, 20) << "the helpers must be sent nodes";
  unlink(checkpoint.c_str());
}

// A helper that holds another instance cannot help: it is told so on the
// first node it is sent, the master hears why once, and the others (or
// the master alone) search on to the optimum.
TEST(Solve, AHelperOfAnotherInstanceIsLeftOutAndTheSearchGoesOn) {
  std::mt19937 random(78);
  const covsolve::Instance instance = ToInstance(TreeInstance(&random));
  const covsolve::Instance other = ToInstance(TreeInstance(&random));
  covsolve::Options one;
  one.threads = 1;
  const covsolve::Result alone = covsolve::Solve(instance, one);
  ASSERT_GT(alone.nodes, 10);
  for (const auto& held : std::vector<std::vector<const covsolve::Instance*>>{
           {&other}, {&other, &instance}}) {
    HelperThreads helpers(held);
    covsolve::Options spread = one;
    spread.helpers = &helpers;
    const covsolve::Result result = covsolve::Solve(instance, spread);
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, alone.cost);
    // Helper 0 is lost once it is asked; a search that its master's own
    // thread ends first (on a loaded machine) never asks it.
    const std::vector<std::string> lost =
        helpers.asked(0) > 0
            ? std::vector<std::string>{"helper 0: its instance is not the master's (the cores "
                                       "the reduction made differ)"}
            : std::vector<std::string>{};
    EXPECT_EQ(helpers.lost(), lost);
  }
}

// Two threads solve different instances at once (run under
// ThreadSanitizer in its build): each gets what it gets alone.
TEST(Solve, TwoThreadsSolveDifferentInstancesAtOnce) {
  const covsolve::Instance first = ToInstance(NeedsASearch());
  SmallInstance other_small = NeedsASearch();
  for (long long& cost : other_small.costs) cost = 101 - cost;
  const covsolve::Instance second = ToInstance(other_small);
  const long long first_alone = covsolve::Solve(first).cost;
  const long long second_alone = covsolve::Solve(second).cost;
  long long first_cost = -1;
  long long second_cost = -1;
  std::thread a([&] {
    for (int i = 0; i < 3; i++) first_cost = covsolve::Solve(first).cost;
  });
  std::thread b([&] {
    for (int i = 0; i < 3; i++) second_cost = covsolve::Solve(second).cost;
  });
  a.join();
  b.join();
  EXPECT_EQ(first_cost, first_alone);
  EXPECT_EQ(second_cost, second_alone);
}

// Instances whose trees take thousands of nodes, where a local search
// looks for a cheaper cover once a thousand have been bounded: its covers
// are offered like the search's own, and the optimum must not move. Made
// of small instances side by side, so that the optimum is the sum of
// theirs; on one thread and on two.
// A new folder of its own for a test's files, below ScratchFolder().
std::string FreshFolder(const std::string& name) {
  std::string folder = ScratchPath(name + "-XXXXXX");
  if (mkdtemp(&folder[0]) == nullptr) ADD_FAILURE() << "cannot make " << folder;
  return folder;
}

// The names in `folder`.
// Ten small instances side by side, whose search takes thousands of nodes;
// *optimum is the sum of theirs.
SmallInstance ThousandsOfNodes(long long* optimum) {
  const SmallGenerator block{"", 12, 12, 40, 40, 1, 4, 6, 12, false, false, false};
  return SideBySide(block, 10, 1, optimum);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Open nodes kept on disk whatever memory holds of them (room for none, a
// few, a few hundred), on one thread and on three: the optimum is found,
// the nodes went to disk and came back, and the search's folder of them is
// gone once it ends.
TEST(Solve, KeepsOpenNodesOnDiskAndFindsTheOptimum) {
  long long optimum = 0;
  const SmallInstance instance = ThousandsOfNodes(&optimum);
  const covsolve::Instance solved = ToInstance(instance);
  const std::string folder = FreshFolder("nodes");
  for (long long memory : {1LL, 4000LL, 40000LL}) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << memory << " bytes of nodes, " << threads << " threads");
      covsolve::Options options;
      options.threads = threads;
      options.node_dir = folder;
      options.advanced.node_memory = memory;
      const covsolve::Result result = covsolve::Solve(solved, options);
      ASSERT_EQ(result.status, covsolve::Status::kOptimal);
      EXPECT_EQ(result.cost, optimum);
      ExpectConsistent(instance, result);
      EXPECT_GT(result.peak_disk_nodes, 0);
      EXPECT_GT(result.peak_disk_bytes, 0);
      EXPECT_EQ(result.disk_fault, "");
      EXPECT_EQ(NamesIn(folder), std::vector<std::string>());
    }
  }
  std::filesystem::remove_all(folder);
}

// A search stopped with nodes on disk writes them into its checkpoint's
// folder of nodes (PATH.nodes), from which a run that resumes it, itself
// short of memory, goes on to the optimum; once its checkpoint names no
// batch on disk any more, that folder is gone.
TEST(Solve, ResumesACheckpointWhoseNodesAreOnDisk) {
  long long optimum = 0;
  const SmallInstance instance = ThousandsOfNodes(&optimum);
  const covsolve::Instance solved = ToInstance(instance);
  const std::string folder = FreshFolder("resume");
  covsolve::Options options;
  options.threads = 1;
  options.node_dir = folder + "/run";
  std::filesystem::create_directory(options.node_dir);
  options.checkpoint = folder + "/search.ck";
  options.advanced.node_memory = 20000;
  options.node_limit = 300;
  const covsolve::Result stopped = covsolve::Solve(solved, options);
  ASSERT_EQ(stopped.status, covsolve::Status::kNodeLimit);
  ASSERT_GT(stopped.peak_disk_nodes, 0);
  const std::vector<std::string> kept = NamesIn(options.checkpoint + ".nodes");
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(NamesIn(options.node_dir), std::vector<std::string>());

  options.node_limit = -1;
  options.resume = options.checkpoint;
  const covsolve::Result resumed = covsolve::Solve(solved, options);
  ASSERT_EQ(resumed.status, covsolve::Status::kOptimal);
  EXPECT_EQ(resumed.cost, optimum);
  EXPECT_EQ(resumed.resumed_nodes, 300);
  ExpectConsistent(instance, resumed);
  EXPECT_FALSE(std::filesystem::exists(options.checkpoint + ".nodes"));
  EXPECT_EQ(NamesIn(options.node_dir), std::vector<std::string>());
  std::filesystem::remove_all(folder);
}

// With no room on the disk (a tmpfs of two pages as the folder of the
// nodes) and memory for a few nodes, the search stops at the memory limit
// with a cover that covers and a bound that holds, saying why.
TEST(Solve, StopsAtTheMemoryLimitWhenTheDiskIsFullWithWhatItFound) {
  const std::string folder = FreshFolder("full");
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  long long optimum = 0;
  const SmallInstance instance = ThousandsOfNodes(&optimum);
  covsolve::Options options;
  options.threads = 2;
  options.node_dir = folder;
  options.advanced.node_memory = 4000;
  const covsolve::Result result = covsolve::Solve(ToInstance(instance), options);
  umount(folder.c_str());
  std::filesystem::remove_all(folder);
  EXPECT_EQ(result.status, covsolve::Status::kMemoryLimit);
  EXPECT_NE(result.disk_fault.find("No space left on device"), std::string::npos)
      << result.disk_fault;
  ASSERT_TRUE(result.has_cover);
  ExpectConsistent(instance, result);
  EXPECT_GE(result.cost, optimum);
  EXPECT_LE(result.bound, optimum);
}

TEST(Solve, FindsTheOptimumOfInstancesOfThousandsOfNodes) {
  long long optimum = 0;
  const SmallInstance instance = ThousandsOfNodes(&optimum);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    covsolve::Options options;
    options.threads = threads;
    const covsolve::Result result = covsolve::Solve(ToInstance(instance), options);
    ASSERT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_GT(result.nodes, 1000) << "the fixture must reach the local search";
    ExpectConsistent(instance, result);
    EXPECT_EQ(result.cost, optimum);
  }
}
