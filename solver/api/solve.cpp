#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/instance_data.h"
#include "bnb/checkpoint.h"
#include "bnb/distributed_search.h"
#include "bnb/search.h"
#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;
namespace {

Status ToStatus(SearchStatus status) {
  switch (status) {
    case SearchStatus::kOptimal:
      return Status::kOptimal;
    case SearchStatus::kNoCover:
      return Status::kNoCover;
    case SearchStatus::kTimeLimit:
      return Status::kTimeLimit;
    case SearchStatus::kNodeLimit:
      return Status::kNodeLimit;
    case SearchStatus::kInterrupted:
      return Status::kInterrupted;
    case SearchStatus::kOutOfMemory:
      break;
  }
  return Status::kOutOfMemory;
}

// The caller's link to the helpers, as the search sees it.
class LinkChannel : public HelperChannel {
 public:
  explicit LinkChannel(HelperLink* link) : link_(link) {}
  int count() const override { return link_->helpers(); }
  void Send(int helper, const std::string& message) override { link_->Send(helper, message); }
  bool Receive(int* helper, std::string* message, double seconds) override {
    return link_->Receive(helper, message, seconds);
  }
  void Lost(int helper, const std::string& why) override { link_->Lost(helper, why); }

 private:
  HelperLink* link_;
};

// The start cover, ascending without repeats, and its cost; Error when it
// is not a cover of the instance.
std::vector<int> CheckedStart(const Instance& instance, std::vector<int> start, long long* cost) {
  std::sort(start.begin(), start.end());
  start.erase(std::unique(start.begin(), start.end()), start.end());
  std::string fault;
  if (!CheckCover(instance, start, cost, &fault)) {
    throw Error("", 0, "the start is not a cover: " + fault);
  }
  return start;
}

// The most threads a search starts: far above any machine's cores, and few
// enough that starting them all takes a fraction of a second (a million
// asked for kept the system busy for minutes).
constexpr int kMostThreads = 4096;

// The cores this process may run on; 1 when that cannot be told.
int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

SearchSettings ToSettings(const Instance& instance, const Options& options) {
  if (options.threads < 0) {
    throw Error("", 0, "the number of threads is negative: " + std::to_string(options.threads));
  }
  SearchSettings settings;
  settings.threads = std::min(kMostThreads, options.threads == 0 ? UsableCores() : options.threads);
  settings.time_limit = options.time_limit;
  settings.node_limit = options.node_limit;
  settings.stop = options.stop;
  if (options.on_progress) {
    settings.on_progress = [&options](const SearchProgress& shown) {
      Progress progress{};
      progress.seconds = shown.seconds;
      progress.nodes = shown.nodes;
      progress.open_nodes = shown.open_nodes;
      progress.has_cover = shown.has_cover;
      progress.cover_cost = shown.cover_cost;
      progress.has_bound = shown.has_bound;
      progress.bound = shown.bound;
      options.on_progress(progress);
    };
  }
  settings.on_cover = options.on_cover;
  // Written so that NaN fails it too.
  if (!(options.checkpoint_every > 0)) {
    throw Error("", 0, "the time between checkpoints must be above 0 seconds");
  }
  if (options.checkpoint.find('\0') != std::string::npos ||
      options.resume.find('\0') != std::string::npos) {
    throw Error("", 0, "the name of a checkpoint file holds a NUL byte");
  }
  settings.checkpoint = options.checkpoint;
  settings.checkpoint_every = options.checkpoint_every;
  settings.resume = options.resume;
  settings.has_start = !options.start.empty();
  if (settings.has_start) settings.start = CheckedStart(instance, options.start, &settings.start_cost);
  return settings;
}

// The search's answer must pass the check, and its bound must lie at or
// below the cover's cost, on it when the cover is said to be optimal. A
// failure is a fault of the library, never of the input.
void CheckResult(const Instance& instance, const Result& result) {
  if (!result.has_cover) return;
  long long cost = 0;
  std::string fault;
  if (!CheckCover(instance, result.columns, &cost, &fault)) {
    throw std::logic_error("the cover that the search found fails its check: " + fault);
  }
  if (cost != result.cost) {
    throw std::logic_error("the cover that the search found costs " + std::to_string(cost) +
                           ", not " + std::to_string(result.cost) + " as the search says");
  }
  const bool proved = result.status == Status::kOptimal;
  if (result.bound > result.cost || (proved && result.bound != result.cost)) {
    throw std::logic_error("the bound " + std::to_string(result.bound) + " does not fit the cost " +
                           std::to_string(result.cost) +
                           (proved ? " of a cover said to be optimal" : ""));
  }
}

}  // namespace

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOptimal:
      return "optimal";
    case Status::kNoCover:
      return "no cover";
    case Status::kTimeLimit:
      return "time limit";
    case Status::kNodeLimit:
      return "node limit";
    case Status::kInterrupted:
      return "interrupted";
    case Status::kOutOfMemory:
      break;
  }
  return "out of memory";
}

Result Solve(const Instance& instance, const Options& options) {
  SearchSettings settings = ToSettings(instance, options);
  LinkChannel channel(options.helpers);
  if (options.helpers != nullptr && options.helpers->helpers() > 0) settings.helpers = &channel;
  SearchResult found;
  try {
    found = SolveInstance(detail::InstanceAccess::Of(instance), settings);
  } catch (const CheckpointFault& fault) {
    throw Error(fault.path(), 0, fault.why());
  }
  Result result;
  result.status = ToStatus(found.status);
  result.has_cover = found.has_cover;
  result.cost = found.cost;
  result.columns = std::move(found.columns);
  result.has_bound = found.has_bound;
  result.bound = found.has_bound ? found.bound : 0;
  result.nodes = found.nodes;
  result.seconds = found.seconds;
  result.uncovered_row = found.uncovered_row;
  result.core_rows = found.core_rows;
  result.core_columns = found.core_cols;
  result.resumed_nodes = found.resumed_nodes;
  result.resumed_seconds = found.resumed_seconds;
  result.checkpoint_fault = std::move(found.checkpoint_fault);
  result.threads = found.threads;
  CheckResult(instance, result);
  return result;
}

bool CheckCover(const Instance& instance, const std::vector<int>& columns, long long* cost,
                std::string* fault) {
  const CoverInstance& data = detail::InstanceAccess::Of(instance);
  std::vector<unsigned char> chosen(static_cast<std::size_t>(data.num_cols()), 0);
  std::vector<unsigned char> covered(static_cast<std::size_t>(data.num_rows()), 0);
  long long total = 0;
  for (int col : columns) {
    if (col < 0 || col >= data.num_cols()) {
      if (fault != nullptr) {
        *fault = "column " + std::to_string(col) + " is not a column of the instance (0 .. " +
                 std::to_string(data.num_cols() - 1) + ")";
      }
      return false;
    }
    if (chosen[col]) {
      if (fault != nullptr) *fault = "column " + std::to_string(col) + " is listed twice";
      return false;
    }
    chosen[col] = 1;
    total += data.costs[col];
    const LineLists& rows = data.matrix.cols;
    for (const int* row = rows.begin(col); row != rows.end(col); ++row) covered[*row] = 1;
  }
  for (int r = 0; r < data.num_rows(); r++) {
    if (covered[r] == 0) {
      if (fault != nullptr) *fault = "row " + std::to_string(r) + " is covered by no column of the cover";
      return false;
    }
  }
  if (cost != nullptr) *cost = total;
  return true;
}

}  // namespace covsolve
