#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/instance_data.h"
#include "bnb/checkpoint.h"
#include "bnb/node_memory.h"
#include "bnb/search.h"
#include "covsolve/covsolve.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;

namespace {

// The start cover, ascending without repeats, and its cost; Error when it
// is not a cover of the instance.
StartCover CheckedStart(const Instance& instance, std::vector<int> columns) {
  StartCover start;
  if (columns.empty()) return start;
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  std::string fault;
  if (!CheckCover(instance, columns, &start.cost, &fault)) {
    throw Error("", 0, "the start is not a cover: " + fault);
  }
  start.given = true;
  start.columns = std::move(columns);
  return start;
}

// Options that cannot be meant are refused before anything runs.
void CheckOptions(const Options& options) {
  if (options.threads < 0) {
    throw Error("", 0, "the number of threads is negative: " + std::to_string(options.threads));
  }
  // Written so that NaN fails it too.
  if (!(options.checkpoint_every > 0)) {
    throw Error("", 0, "the time between checkpoints must be above 0 seconds");
  }
  if (options.checkpoint.find('\0') != std::string::npos ||
      options.resume.find('\0') != std::string::npos) {
    throw Error("", 0, "the name of a checkpoint file holds a NUL byte");
  }
}

// The search's answer must pass the check, and its bound must lie at or
// below the cover's cost, on it when the cover is said to be optimal. A
// failure is a fault of the library, never of the input.
void CheckResult(const Instance& instance, const Result& result) {
  // Without a cover there are no columns or cost to hold the bound against.
  if (!result.has_cover) return;
  long long cost = 0;
  std::string fault;
  if (!CheckCover(instance, result.columns, &cost, &fault)) {
    throw std::logic_error("the cover that the search found fails its check: " + fault);
  }
  // The cost is added up anew from the instance's own costs, so a slip in the search's running
  // total shows here.
  if (cost != result.cost) {
    throw std::logic_error("the cover that the search found costs " + std::to_string(cost) +
                           ", not " + std::to_string(result.cost) + " as the search says");
  }
  const bool proved = result.status == Status::kOptimal;
  // With a cost of 120, a bound of 118 passes after a time limit but not with kOptimal, and a
  // bound of 121 fails in both cases.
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
    case Status::kMemoryLimit:
      return "memory limit";
    case Status::kOutOfMemory:
      break;
  }
  return "out of memory";
}

Result Solve(const Instance& instance, const Options& options) {
  CheckOptions(options);
  const StartCover start = CheckedStart(instance, options.start);
  Result result;
  try {
    result = SolveInstance(detail::InstanceAccess::Of(instance), options, start);
  } catch (const CheckpointFault& fault) {
    throw Error(fault.path(), 0, fault.why());
  } catch (const MemoryLimitFault& fault) {
    throw Error("", 0, fault.what());
  }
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
