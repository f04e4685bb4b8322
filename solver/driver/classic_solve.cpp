#include "driver/classic_solve.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "classic/batch.h"
#include "classic/incumbent.h"
#include "classic/console.h"
#include "classic/instance_lists.h"
#include "classic/instance_loading.h"
#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "driver/cover_check.h"
#include "driver/shown_name.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first row of GS that no column covers, or -1.
int UncoverableRow() {
  for (int r = 0; r < GS.NumRow; r++) {
    if (GS.RowNumOnes[r] == 0) return r;
  }
  return -1;
}

long long NonZerosOfGS() {
  long long count = 0;
  for (int c = 0; c < GS.NumCol; c++) count += GS.ColNumOnes[c];
  return count;
}

// Bounds and searches the instance in GS, whose every row has a column,
// and takes the incumbent into the outcome once its check has passed.
void SearchLoaded(const char* path, TFileOutcome* outcome) {
  nodicreati = 0;
  int max_length = 0;
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TIncumbent best;
  InitIncumbent(&best);
  SolveLoadedInstance(root, &best, &max_length);
  // The batch's lines start with a line end and leave the last one open.
  std::printf("\n");
  outcome->Nodes = nodicreati;
  const long long cost = static_cast<long long>(best.Cost);
  TCoverFault fault;
  if (best.Found != 1) {
    std::fprintf(stderr, "covsolve: BUG: %s: the batch's search found no cover, though every "
                         "row has a column; please report this fault with the instance file.\n",
                 ShownName(path).c_str());
    outcome->Failure = "the search found no cover";
  } else if (!CheckCoverOfGS(best.Cols, best.NumCols, cost, &fault)) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: the cover that the batch's search found fails its check: "
                 "%s. It is not reported; please report this fault with the instance file.\n",
                 ShownName(path).c_str(), fault.Text);
    outcome->Failure = std::string("the cover failed its check: ") + fault.Text;
  } else {
    // The batch's search runs until nothing is left open: its incumbent
    // is optimal, and the bound is its cost.
    outcome->Status = TFileStatus::kOptimal;
    outcome->HasCover = true;
    outcome->Cost = cost;
    outcome->Cols.assign(best.Cols, best.Cols + best.NumCols);
    outcome->HasBound = true;
    outcome->Bound = cost;
  }
  FreeIncumbent(&best);
}

// Reads the file in `format` and loads it into GS as the batch's loader
// does (its cost range and memory budget apply). Every fault is said on
// standard error, one line each: the reader's as the solver mode says
// them, the loader's as it words them. False when GS holds nothing.
bool LoadFile(const char* path, covsolve::Format format, TFileOutcome* outcome) {
  const std::string shown = ShownName(path);
  covsolve::internal::InstanceLists lists;
  try {
    covsolve::internal::FileFormat file_format = covsolve::internal::FileFormat::kAuto;
    covsolve::internal::ParseFileFormat(covsolve::FormatName(format), &file_format);
    lists = covsolve::internal::ReadInstanceFile(path, file_format);
  } catch (const covsolve::internal::FileFault& fault) {
    const std::string line = fault.line() > 0 ? "line " + std::to_string(fault.line()) + ": " : "";
    std::fprintf(stderr, "covsolve: %s: %s%s; not solved\n", shown.c_str(), line.c_str(),
                 fault.text().c_str());
    outcome->Failure = "the file cannot be read";
    return false;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance cannot be held\n",
                 shown.c_str());
    outcome->Failure = "out of memory";
    return false;
  }
  TInstanceLists instance = {};
  if (!TakeLists(lists, &instance)) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance cannot be held\n",
                 shown.c_str());
    outcome->Failure = "out of memory";
    return false;
  }
  lists = covsolve::internal::InstanceLists{};
  std::string messages;
  CollectLoaderMessages(&messages);
  const int loaded = LoadInstanceLists(shown.c_str(), instance);
  CollectLoaderMessages(nullptr);
  FreeInstanceLists(&instance);
  // The loader's lines start with a line end, as on the batch's console.
  std::size_t at = 0;
  while (at < messages.size()) {
    std::size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    if (end > at) std::fprintf(stderr, "covsolve: %s\n", messages.substr(at, end - at).c_str());
    at = end + 1;
  }
  if (loaded == 0) outcome->Failure = "the file cannot be loaded";
  return loaded != 0;
}

}  // namespace

void SolveInstanceFileClassic(const char* path, covsolve::Format format, TFileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  if (LoadFile(path, format, outcome)) {
    outcome->Read = true;
    outcome->NumRow = GS.NumRow;
    outcome->NumCol = GS.NumCol;
    outcome->NonZeros = NonZerosOfGS();
    const int uncoverable = UncoverableRow();
    if (uncoverable >= 0) {
      outcome->Status = TFileStatus::kNoCover;
      outcome->UncoverableRow = uncoverable;
    } else {
      SearchLoaded(path, outcome);
    }
    DeleteGS();
    GS = TGlobalS{};
  }
  outcome->Seconds = std::chrono::duration<double>(Clock::now() - start).count();
}
