#include "driver/classic_solve.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "classic/batch.h"
#include "driver/instance_solve.h"
#include "driver/shown_name.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes what the batch found into the outcome; its faults are said on
// standard error: the loader's lines as it words them, and, loudly, a
// search that left no cover or a cover that failed its check, which are
// faults of the batch's search.
void TakeBatchOutcome(const char* path, const BatchFileOutcome& batch, FileOutcome* outcome) {
  for (const std::string& line : batch.loader_lines) {
    std::fprintf(stderr, "covsolve: %s\n", line.c_str());
  }
  if (!batch.loaded) {
    outcome->failure = "the file cannot be loaded";
    return;
  }
  outcome->read = true;
  outcome->num_rows = batch.num_rows;
  outcome->num_columns = batch.num_columns;
  outcome->num_nonzeros = batch.num_nonzeros;
  covsolve::Result& result = outcome->result;
  result.nodes = batch.nodes;
  if (batch.uncovered_row >= 0) {
    outcome->failed = false;
    result.status = covsolve::Status::kNoCover;
    result.uncovered_row = batch.uncovered_row;
    return;
  }
  const std::string shown = ShownName(path);
  if (!batch.found_cover) {
    std::fprintf(stderr, "covsolve: BUG: %s: the batch's search found no cover, though every "
                         "row has a column; please report this fault with the instance file.\n",
                 shown.c_str());
    outcome->failure = "the search found no cover";
    return;
  }
  if (!batch.cover_fault.empty()) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: the cover that the batch's search found fails its check: "
                 "%s. It is not reported; please report this fault with the instance file.\n",
                 shown.c_str(), batch.cover_fault.c_str());
    outcome->failure = "the cover failed its check: " + batch.cover_fault;
    return;
  }
  // The batch's search runs until nothing is left open: its cover is
  // optimal, and the bound is its cost.
  outcome->failed = false;
  result.status = covsolve::Status::kOptimal;
  result.has_cover = true;
  result.cost = batch.cost;
  result.columns = batch.columns;
  result.has_bound = true;
  result.bound = batch.cost;
}

}  // namespace

void SolveInstanceFileClassic(const char* path, covsolve::Format format, FileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  const std::string shown = ShownName(path);
  try {
    TakeBatchOutcome(path, SolveFileAsBatch(path, format, shown), outcome);
  } catch (const covsolve::Error& error) {
    SayUnreadable(path, format, error);
    outcome->failure = "the file cannot be read";
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance cannot be held\n",
                 shown.c_str());
    outcome->failure = "out of memory";
  }
  outcome->seconds = std::chrono::duration<double>(Clock::now() - start).count();
}
