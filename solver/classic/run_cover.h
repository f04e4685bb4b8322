#pragma once

// The cover that a bounding run kept last: the one whose cost set the run's
// upper bound last, that is the first evaluation to reach the run's final
// upper bound. It is made of that evaluation's SolCols and of the columns
// that the run had fixed to 1 before it (their rows had left ActiveRows, so
// SolCols alone does not cover them). Together they cover every row of the
// subproblem that the run started from; the search adds the columns that a
// son has decided to 1 to make it a cover of the whole instance.
//
// The record is filled during a run and read after it, as GS is; the next
// run starts it afresh.
struct TRunCover {
  int* Cols;          // the cover's columns, SolCols first (room `Room`)
  int NumCols;
  float Cost;         // its cost, Fix included: the run's upper bound
  int Found;          // 1 once an evaluation of the run has lowered its upper bound
  int* FixedToOne;    // the run's columns fixed to 1 so far, in the order fixed (room `Room`)
  int NumFixedToOne;
  int Room;
};

extern TRunCover RunCover;

// Starts the record for a new run: no cover, nothing fixed.
void ClearRunCover();

// Notes that the fixing has just set `col` to 1 in the current run.
void NoteFixedToOne(int col);

// Keeps SolCols and the columns fixed to 1 so far as the run's cover, at
// `cost`: the evaluation that calls it has just lowered the run's upper
// bound to that cost.
void KeepRunCover(float cost);

// Frees the record's arrays; DeleteGS calls it.
void ReleaseRunCover();
