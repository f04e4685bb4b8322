#pragma once

#include <string>
#include <vector>

#include "classic/incumbent.h"
#include "classic/search_node.h"
#include "covsolve/types.h"

// The batch's door: `covsolve` with no arguments runs Algoritmo, and
// `covsolve --classic FILE...` runs SolveFileAsBatch on each file; the
// command line reaches the batch through these alone.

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

// What covsolve --classic reports of one file that SolveFileAsBatch solved.
struct BatchFileOutcome {
  // False when the batch's loader turned the file down (its costs outside
  // the range solved exactly, its record beyond the memory budget):
  // `loader_lines` say why, one line each, and nothing below holds.
  bool loaded = false;
  std::vector<std::string> loader_lines;
  int num_rows = 0;
  int num_columns = 0;
  long long num_nonzeros = 0;  // the row-column pairs of the loaded record
  int uncovered_row = -1;      // a row that no column covers (from 0): no cover; else -1
  long long nodes = 0;         // the sons that the search bounded
  // The search's cover: its incumbent, which is optimal, the search having
  // run until nothing was left open. `cover_fault` is "" when the cover
  // passed its check against the record (classic/cover_check.h), else what
  // is wrong with it.
  bool found_cover = false;
  long long cost = 0;
  std::vector<int> columns;  // from 0, ascending
  std::string cover_fault;
};

// Solves the instance file at `path` as the batch solves it: read in
// `format` by the library's reader, loaded into GS by the batch's loader
// (its cost range and memory budget apply; its lines name the file
// `shown_name`), then, when every row has a column, bounded at the root and
// searched by the batch's own code, whose three progress lines per son go
// to standard output as in the batch. GS is empty again on return. Throws
// covsolve::Error for a file that cannot be read (as covsolve::ReadInstance
// words it) and std::bad_alloc when its lists cannot be held.
BatchFileOutcome SolveFileAsBatch(const std::string& path, covsolve::Format format,
                                  const std::string& shown_name);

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
