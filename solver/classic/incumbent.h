#pragma once

#include "classic/search_node.h"

// The best cover known for the instance in GS: its columns, its cost and
// the level of the node whose bounding (or leaf) found it. The search keeps
// `ub` equal to its cost once it has one, and lowers both together.
struct TIncumbent {
  int* Cols;     // the cover's columns, ascending (room NumCol)
  int NumCols;
  float Cost;
  int Level;     // the root is 1
  int Found;     // 0 until a cover is kept
};

// Makes an empty incumbent with room for every column of the instance in GS.
void InitIncumbent(TIncumbent* incumbent);

// Frees the incumbent's columns.
void FreeIncumbent(TIncumbent* incumbent);

// Takes the cover that `node`'s bounding run kept (RunCover), together with
// the columns that `node` has decided to 1, at `cost`: the run's upper
// bound plus the node's PartialValue. The caller has decided to keep it.
void TakeRunCover(TIncumbent* incumbent, const TBrenchStruct* node, float cost);

// Takes the columns that the leaf has decided to 1, at its PartialValue.
void TakeLeafCover(TIncumbent* incumbent, const TBrenchStruct* leaf);

// Prints the incumbent's level, its cost and its columns, ascending and
// 0-based, each followed by a tab.
void Incumbent_disp(const TIncumbent* incumbent);
