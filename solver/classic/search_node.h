#pragma once

// A node of the branch-and-bound tree: a subproblem of the instance in GS in
// which some columns are decided (fixed to 1 or 0, listed in Combination) and
// the others are free (FreeCols), and some rows are still to cover (Rows).
// It carries the reduced costs and multipliers of its own bounding run, from
// which its sons take their branching column and their first multipliers.
// A node's nine arrays live in one block with it, made and freed with the
// node; `next` chains it into the open list and owns nothing. Arrays are
// sized from GS when the node is made.
struct TBrenchStruct {
  int Level;             // depth: the root is 1
  float PartialValue;    // cost of the columns decided to 1
  int* Combination;      // decided columns, in the order decided (room NumCol)
  int NumCombination;
  int* FreeCols;         // free columns, ascending (room NumCol)
  int NumFreeCols;
  float LowerBound;      // bound of the subproblem, PartialValue included
  float* RedCost;        // reduced costs at the end of the node's run (room NumCol)
  TBrenchStruct* next;   // next node of the open list, or null
  int* RowCandidates;    // per row, covering columns not decided to 0 (room NumRow)
  int* Rows;             // rows still to cover, ascending (room NumRow)
  int NumRows;
  int* ColValue;         // per decided column, its value 0 or 1 (room NumCol)
  int* ColFixed;         // per column, 1 when decided (room NumCol)
  int* RowCovered;       // per row, covered flag of the row derivation (room NumRow)
  int RowCoveredDim;     // NumRow
  int NumRowCovered;     // number of set RowCovered flags
  float* Penalty;        // multipliers at the end of the node's run (room NumRow)
};

// Makes the root of the instance in GS and stores it through `tree`: every
// column free (all NumCol listed, count N), every row to cover, level 1.
void Init_BrenchStruct(int N, TBrenchStruct** tree);

// Makes a son of `padre` for branching column `coldel` with branch value
// `node` (1 or 0). The father is only read. The son copies the father's
// decided columns, flags and counters; its free columns, rows, bounds,
// reduced costs and multipliers are left for the derivation and bounding.
// Its Rows has room for NumRow entries.
TBrenchStruct* AllocSon(TBrenchStruct* padre, int node, int coldel);

// Frees the node that *node refers to, with its arrays. The node must be on
// no list; the handle keeps its value.
void DeleteNode(TBrenchStruct** node);
