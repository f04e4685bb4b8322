#include "driver/instance_solve.h"

#include <chrono>
#include <cstdio>

#include "classic/instance_lists.h"
#include "classic/instance_reader.h"
#include "driver/cover_check.h"
#include "driver/reader_messages.h"
#include "problem/sparse_instance.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the file and builds the instance's row and column lists from it;
// the file's lists are freed at once, so that only one form is held while
// the search runs. False after a message.
bool ReadInstance(const char* path, TSparseInstance* instance, TFileOutcome* outcome) {
  TInstanceLists lists = {};
  TReaderMessages messages;
  BeginReaderMessages(&messages);
  const int read = ReadInstanceLists(path, &lists);
  EndReaderMessages(&messages);
  if (read == 0) {
    std::fprintf(stderr, "covsolve: %s: cannot be read, not solved\n", path);
    outcome->Failure = "the file cannot be read";
    return false;
  }
  const bool built = BuildSparseInstance(lists, instance);
  FreeInstanceLists(&lists);
  if (!built) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance's lists cannot be held\n",
                 path);
    outcome->Failure = "out of memory";
    return false;
  }
  outcome->Read = true;
  outcome->NumRow = instance->NumRow;
  outcome->NumCol = instance->NumCol;
  outcome->NonZeros = static_cast<long long>(NonZeros(*instance));
  return true;
}

TFileStatus StatusOf(TSolveStatus status) {
  switch (status) {
    case TSolveStatus::kOptimal:
      return TFileStatus::kOptimal;
    case TSolveStatus::kNoCover:
      return TFileStatus::kNoCover;
    case TSolveStatus::kTimeLimit:
      return TFileStatus::kTimeLimit;
    case TSolveStatus::kNodeLimit:
      return TFileStatus::kNodeLimit;
    case TSolveStatus::kInterrupted:
      break;
  }
  return TFileStatus::kInterrupted;
}

// The search's cover must pass the check, and its bound must lie at or
// below the cover's cost, on it when the cover is said to be optimal.
bool ResultHolds(const TSparseInstance& instance, const TSolveResult& result, bool has_bound,
                 TCoverFault* fault) {
  if (!CheckCover(instance, result.Cols, result.NumCols, result.cost, fault)) return false;
  const bool proved = result.status == TSolveStatus::kOptimal;
  if (has_bound && (result.bound > result.cost || (proved && result.bound != result.cost))) {
    std::snprintf(fault->Text, sizeof fault->Text, "the bound %lld does not fit the cost %lld%s",
                  result.bound, result.cost, proved ? " of a cover said to be optimal" : "");
    return false;
  }
  return true;
}

// Takes the search's result into the outcome, its cover only once the
// check has passed.
void TakeResult(const char* path, const TSparseInstance& instance, const TSolveResult& result,
                TFileOutcome* outcome) {
  outcome->Status = StatusOf(result.status);
  outcome->Nodes = result.nodes;
  if (result.status == TSolveStatus::kNoCover) {
    outcome->UncoverableRow = result.uncoverable_row;
    return;
  }
  outcome->HasBound = result.has_bound;
  outcome->Bound = result.bound;
  if (!result.has_cover) return;
  TCoverFault fault;
  if (!ResultHolds(instance, result, outcome->HasBound, &fault)) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: the cover that the search found fails its check: %s. "
                 "It is not reported; please report this fault with the instance file.\n",
                 path, fault.Text);
    outcome->Status = TFileStatus::kFailed;
    outcome->Failure = std::string("the cover failed its check: ") + fault.Text;
    outcome->HasBound = false;
    return;
  }
  outcome->HasCover = true;
  outcome->Cost = result.cost;
  outcome->Cols.assign(result.Cols, result.Cols + result.NumCols);
}

}  // namespace

void SolveInstanceFile(const char* path, const TSolveSettings& settings, TProgressMode progress,
                       TFileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  TSparseInstance instance = {};
  if (!ReadInstance(path, &instance, outcome)) {
    outcome->Seconds = SecondsSince(start);
    return;
  }
  TProgressDisplay display;
  StartProgress(&display, progress, path);
  TSolveSettings watched = settings;
  watched.on_progress = ShowProgress;
  watched.progress_context = &display;
  TSolveResult result;
  const bool solved = SolveCover(instance, watched, &result);
  EndProgress(&display);
  if (solved) {
    TakeResult(path, instance, result, outcome);
    FreeSolveResult(&result);
  } else {
    std::fprintf(stderr, "covsolve: %s: out of memory while solving\n", path);
    outcome->Failure = "out of memory";
  }
  FreeSparseInstance(&instance);
  outcome->Seconds = SecondsSince(start);
}
