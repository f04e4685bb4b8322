#pragma once

#include "bnb/incumbent.h"
#include "bnb/search_node.h"

// The solver's batch: solves the instance files named by the first five
// entries of `nomefile`, one after the other, shows each result and writes
// one statistics record per instance to "out.txt" and to the console.
// A file that cannot be read is skipped. Returns 0 when the run report was
// written in full, 1 when it could not be created or written.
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
