#pragma once

#include "problem/sparse_instance.h"

// Shrinks an instance before the solver mode bounds it, by rules that keep
// at least one optimal cover:
//  - a column that costs less than 0, or 0 and covers a row, is taken: it
//    never makes a cover dearer;
//  - a row that only one column covers takes that column;
//  - a row that some column taken covers is gone, and so is a column left
//    with no row;
//  - a row whose columns include all the columns of another row is gone:
//    covering the other covers it;
//  - a column that costs at least as much as the cheapest other columns of
//    its rows together is dropped: they can replace it in any cover. The
//    columns are weighed one at a time against those still there, so a
//    column and its copy never drop each other.
// What is left is the core: its own rows and columns, numbered afresh.
struct TReducedInstance {
  TSparseInstance Core;
  int* CoreCol;           // core column -> instance column
  int* TakenCols;         // instance columns taken by the rules, ascending
  int NumTakenCols;
  long long TakenCost;    // their cost
  int UncoverableRow;     // a row that no column covers (instance numbering), or -1
};

// Reduces `instance`. Returns false when memory cannot be had. When a row
// has no column, UncoverableRow names it and the core is empty.
bool ReduceInstance(const TSparseInstance& instance, TReducedInstance* reduced);

void FreeReducedInstance(TReducedInstance* reduced);
