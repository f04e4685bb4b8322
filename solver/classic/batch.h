#pragma once

#include "classic/incumbent.h"
#include "classic/search_node.h"

// The batch's exit statuses besides 0 (the report written in full and at
// least one instance solved).
constexpr int kStatusReportFailed = 1;   // out.txt could not be created or written
constexpr int kStatusNothingSolved = 2;  // every file was skipped, or
                                         // COVSOLVE_MEMORY_BUDGET is malformed

// The solver's batch: solves the instance files named by the first five
// entries of `nomefile`, one after the other, shows each result and writes
// one statistics record per instance to "out.txt" and to the console.
// A file that cannot be loaded is skipped. Returns 0 when the run report was
// written in full and some instance was solved; kStatusReportFailed when the
// report could not be created (nothing is then solved) or written, whatever
// else happened; kStatusNothingSolved when every file was skipped, or at
// once, before out.txt is created, when COVSOLVE_MEMORY_BUDGET is malformed.
int Algoritmo(char** nomefile);

// Solves the instance in GS, every row of which some column covers, as the
// batch does: bounds `root` (fresh from Init_BrenchStruct, and freed here)
// with the root's subgradient run, whose cover becomes the incumbent *best
// (empty on entry), and searches unless that run proved its cover optimal.
// Prints the search's progress; *max_length is raised to the longest open
// list.
void SolveLoadedInstance(TBrenchStruct* root, TIncumbent* best, int* max_length);

// Self-test of the tick counter: prints its frequency, one reading and the
// time between two readings in a row. The batch does not call it.
void provatempo();
