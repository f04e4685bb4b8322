#pragma once

#include <string>

#include "covsolve/covsolve.h"

// What the solver mode prints on standard output for each instance file: a
// result block, and a total line after several files. Scripts read these,
// so the layout is fixed (the README gives it as the interface):
//
//   scp41.txt: 200 rows, 1000 columns, 3988 non-zeros
//     status   optimal
//     cover    429 (64 columns)
//     bound    429 (gap 0.00%)
//     nodes    1
//     seconds  0.012
//     resumed  812 nodes, 61.008 seconds   (only with --resume)
//     solution out/scp41.sol            (only with --solutions)
//
//   total: 5 files, 4 optimal, 1 no cover, 0 stopped, 0 failed, 0 not started, 1.234 seconds
//
// A block's first line is "<file>: " and the instance's sizes, or
// "<file>: not read"; every other line is two blanks, a key padded to eight
// characters, a blank and the value. Blocks, and the total line, are
// separated by an empty line.

enum class CoverFileState {
  kNotAsked,    // no --solutions: no solution line
  kWritten,     // "solution <path>"
  kNoCover,     // "solution none (no cover to write)"
  kNotWritten,  // "solution not written (<reason>)"
};

// One instance file of the run, as its block and its JSON line report it.
// A new one is a file not read, failed.
struct FileOutcome {
  const char* file = nullptr;
  bool read = false;  // the instance was read, and the sizes hold
  int num_rows = 0;
  int num_columns = 0;
  long long num_nonzeros = 0;
  // The file failed (not read, memory ran out, the checkpoint refused, a
  // cover that failed its check) unless a search gave it its status:
  // `failure` then says why, and the status is "failed (<why>)" whatever
  // `result` holds. Else the status is result.status.
  bool failed = true;
  std::string failure;
  // What the search found, as covsolve::Solve returned it (with --classic,
  // the batch's search, in the same terms): the status, the cover, the
  // bound, the nodes, the uncovered row, what was resumed. Its cover and
  // bound are reported also when the file failed as the search ran.
  covsolve::Result result;
  double seconds = 0;  // the whole file: reading, solving and checking
  CoverFileState cover_file = CoverFileState::kNotAsked;
  std::string cover_path;   // with kWritten or kNotWritten
  std::string cover_fault;  // with kNotWritten: the system's reason
  bool resumed = false;         // from a checkpoint (--resume): the "resumed" line
  bool options_refused = false;  // the checkpoint or the memory limit does not fit it: status 2
};

struct RunTotals {
  int files = 0;  // files named on the command line
  int optimal = 0;
  int no_cover = 0;
  int stopped = 0;  // at a limit, or interrupted
  int failed = 0;
  int not_started = 0;  // left unsolved after an interrupt
  double seconds = 0;   // the whole run
};

// The status's words, without the detail in parentheses that a block adds
// to "no cover" and "failed": "optimal", "no cover", "time limit", "node
// limit", "interrupted" or "failed".
const char* StatusWords(const FileOutcome& outcome);

// The gap between a cover's cost and a lower bound, in percent of the
// cost (of 1 when the cost is smaller, a cost of 0 or below included).
double GapPercent(long long cost, long long bound);

void PrintResultBlock(const FileOutcome& outcome);

void CountOutcome(RunTotals* totals, const FileOutcome& outcome);

void PrintTotals(const RunTotals& totals);
