#pragma once

#include "classic/incumbent.h"
#include "classic/search_node.h"

// The branch and bound over the instance in GS, once the root is bounded.
// The search expands the open node with the largest LowerBound, branching on
// the free column with the smallest reduced cost: first the son with that
// column fixed to 1, then the son with it fixed to 0. Sons are bounded by a
// short subgradient run from their father's multipliers and pruned against
// the incumbent bound `ub`. Every cover met on the way is offered to the
// incumbent, which holds the root's cover when the search starts: the cover
// that each son's bounding run kept, completed with the son's columns
// decided to 1, and every leaf (a son whose columns decided to 1 cover
// every row). A strictly cheaper one replaces the incumbent, and `ub` falls
// to its cost at once. The fixing within a son's run leans on its own
// cover; keeping that cover is what makes the search exact.

// Expands nodes until the open list `*tree` is empty. On return *best holds
// the cheapest cover found. `last` is passed on unread; *MaxLung is raised
// to the longest list seen.
void Search(TBrenchStruct** tree, TIncumbent* best, TBrenchStruct** last, int* MaxLung);

// Makes, bounds and files the two sons of `padre` (already off the list) for
// branching column `DelCol`. `padre` is only read. Returns 1: the search
// goes on.
int MakeSon(TBrenchStruct** tree, TBrenchStruct* padre, TIncumbent* best, TBrenchStruct** last,
            int* MaxLung, int DelCol);

// The branching column of `padre`: its free column of smallest reduced cost,
// the lowest such on ties; 0 when no free column's reduced cost is below
// 100000000.
int getCol(TBrenchStruct* padre);

// The same rule over plain arrays: the j < NumCol with DeletedCol[j] == 0
// and the smallest CostoRidotto[j] below 100000000; 0 when none.
int findCol(float* CostoRidotto, int* DeletedCol, int NumCol);

// Offers the leaf *figlio to the incumbent *best: when its PartialValue is
// strictly below *ub, its columns decided to 1 become the incumbent and *ub
// falls to their cost. The leaf is freed either way (the handle keeps its
// value). `tree` is not read.
void Elabora_foglia(TBrenchStruct* tree, TBrenchStruct** figlio, TIncumbent* best, float* ub);

// Prints the node's level, its cost and every column decided on its path
// (0-based, in the order decided). `N` is not read. The batch shows its
// incumbent with Incumbent_disp instead.
void Sol_disp(TBrenchStruct* p, int N);
