#include "classic/run_cover.h"

#include <cstdlib>

#include "classic/memory.h"
#include "classic/problem_record.h"

TRunCover RunCover = {};

namespace {

// Room for every column of the instance in GS: a cover and the columns
// fixed to 1 in one run each hold a column at most once.
void EnsureRoom() {
  if (RunCover.Room >= GS.NumCol && RunCover.Cols != nullptr) return;
  ReleaseRunCover();
  RunCover.Cols = NewArray<int>(GS.NumCol, "the bounding run's cover");
  RunCover.FixedToOne = NewArray<int>(GS.NumCol, "the bounding run's columns fixed to 1");
  RunCover.Room = GS.NumCol;
}

}  // namespace

void ClearRunCover() {
  EnsureRoom();
  RunCover.NumCols = 0;
  RunCover.Cost = 0.0f;
  RunCover.Found = 0;
  RunCover.NumFixedToOne = 0;
}

void NoteFixedToOne(int col) {
  EnsureRoom();
  // Within a run a column is fixed once; a caller outside any run that
  // fixes more than the room holds loses only the record of the extra ones.
  if (RunCover.NumFixedToOne < RunCover.Room) RunCover.FixedToOne[RunCover.NumFixedToOne++] = col;
}

void KeepRunCover(float cost) {
  EnsureRoom();
  // Within a run SolCols holds active unfixed columns and FixedToOne fixed
  // ones, so no column stands in both and the room suffices; the bounds
  // only matter to a caller that fixes outside any run.
  int count = 0;
  for (int i = 0; i < GS.NumSolCols && count < RunCover.Room; i++) {
    RunCover.Cols[count++] = GS.SolCols[i];
  }
  for (int i = 0; i < RunCover.NumFixedToOne && count < RunCover.Room; i++) {
    RunCover.Cols[count++] = RunCover.FixedToOne[i];
  }
  RunCover.NumCols = count;
  RunCover.Cost = cost;
  RunCover.Found = 1;
}

void ReleaseRunCover() {
  std::free(RunCover.Cols);
  std::free(RunCover.FixedToOne);
  RunCover = {};
}
