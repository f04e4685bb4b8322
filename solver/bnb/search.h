#pragma once

#include "bnb/incumbent.h"
#include "bnb/search_node.h"

// The branch and bound over the instance in GS, once the root is bounded.
// The search expands the open node with the largest LowerBound, branching on
// the free column with the smallest reduced cost: first the son with that
// column fixed to 1, then the son with it fixed to 0. Sons are bounded by a
// short subgradient run from their father's multipliers and pruned against
// the incumbent bound `ub`. A son whose columns fixed to 1 cover every row
// is a leaf; the cheapest leaf is the incumbent, and `ub` falls to its cost.

// Expands nodes until the open list `*tree` is empty. On return *best holds
// the cheapest leaf found (null when none came through) and belongs to the
// caller. `last` is passed on unread; *MaxLung is raised to the longest
// list seen.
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

// Offers the leaf *figlio to the incumbent *best. A strictly cheaper leaf
// (by PartialValue) replaces it, freeing the old one, and lowers *ub to its
// cost when that is below; any other leaf is freed. A leaf taken over leaves
// *figlio null. `tree` is not read.
void Elabora_foglia(TBrenchStruct* tree, TBrenchStruct** figlio, TIncumbent* best, float* ub);

// Prints the node's level, its cost and every column decided on its path
// (0-based, in the order decided). `N` is not read.
void Sol_disp(TBrenchStruct* p, int N);
