#include "driver/classic_solve.h"

#include <chrono>
#include <cstdio>

#include "classic/batch.h"
#include "classic/incumbent.h"
#include "classic/instance_loading.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "driver/cover_check.h"
#include "driver/reader_messages.h"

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
                 path);
    outcome->Failure = "the search found no cover";
  } else if (!CheckCoverOfGS(best.Cols, best.NumCols, cost, &fault)) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: the cover that the batch's search found fails its check: "
                 "%s. It is not reported; please report this fault with the instance file.\n",
                 path, fault.Text);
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

}  // namespace

void SolveInstanceFileClassic(const char* path, covsolve::Format, TFileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  TReaderMessages messages;
  BeginReaderMessages(&messages);
  const int loaded = LoadInstance(path);
  EndReaderMessages(&messages);
  if (loaded == 0) {
    std::fprintf(stderr, "covsolve: %s: cannot be loaded, not solved\n", path);
    outcome->Failure = "the file cannot be loaded";
  } else {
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
