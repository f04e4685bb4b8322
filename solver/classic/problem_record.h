#pragma once

// The instance being solved and every working array of the bounding, held in
// one global record. Fields 1 to 10 are the instance: filled once by the
// reader and unchanged until the release. The others are the working part:
// the subproblem being bounded (ActiveRows, ActiveCols) and what the bounding
// leaves behind for the search. Lists are bounded index lists; their arrays
// have room for NumCol (column lists) or NumRow (row lists) entries.
struct TGlobalS {
  float* Cost;             // cost of each column, a whole number held as float
  int** RowCols;           // per row, its columns as the instance lists them
  int* RowNumOnes;         // per row, how many columns the instance lists
  int** ColRows;           // per column, its rows ascending (room NumRow each)
  int* ColNumOnes;         // per column, how many rows it covers
  int** Matrix;            // dense incidence [row][column], 0 or 1
  int NumCol;
  int NumRow;
  int* ColIds;             // entry c holds c
  int* RowIds;             // entry r holds r
  float* RedCost;          // reduced cost of each column
  int RedCostDim;          // NumCol
  float* SubGrad;          // subgradient component of each active row
  int SubGradDim;          // NumRow
  float* Penalty;          // Lagrangian multiplier of each row, never negative
  int PenaltyDim;          // NumRow
  int* PosCols;            // active, unfixed columns with positive reduced cost
  int NumPosCols;
  int* LagrCols;           // active, unfixed columns with reduced cost <= 0
  int NumLagrCols;
  int* SolCols;            // the greedy cover
  int NumSolCols;
  int* ActiveCols;         // free columns of the subproblem being bounded
  int NumActiveCols;
  int* ActiveRows;         // rows still to cover in the subproblem being bounded
  int NumActiveRows;
  int* FixedTo;            // value given by reduced-cost fixing, 0 or 1
  int* IsFixed;            // 1 when fixed during the current bounding run
  int* RowFixedCovered;    // 1 when a column fixed to 1 took the row out
  int RowFixedCoveredDim;  // NumRow
};

extern TGlobalS GS;

extern float ub;        // incumbent bound: cheapest cover of the root run
extern float LBTMP;     // Lagrangian value of the latest evaluation
extern float Fix;       // cost of the columns fixed to 1 in the current run
extern int Delete;      // 1 when the current subproblem turned out to have no cover
extern int nodicreati;  // sons bounded over the whole run of the program
extern int Allowable;   // 1 when the son being built has no rows left

// Frees every array of GS, in a fixed order, while the counts still hold the
// instance's sizes, and the flat lists built for it. Called once after each
// fill; the fields keep their (now dangling) values until the next fill
// overwrites them all.
void DeleteGS();

// Frees every array of `record` in DeleteGS's order, its fields and counts
// left as they are. A record that a failed build left half-made is accepted:
// a null array is skipped, and so is a null entry of RowCols, Matrix or
// ColRows.
void ReleaseRecord(TGlobalS* record);
