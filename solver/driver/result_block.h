#pragma once

#include <string>
#include <vector>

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

enum class TFileStatus {
  kOptimal,      // "optimal"
  kNoCover,      // "no cover (row R is covered by no column)"
  kTimeLimit,    // "time limit"
  kNodeLimit,    // "node limit"
  kInterrupted,  // "interrupted"
  kFailed,       // "failed (<why>)": not read, out of memory, or the cover failed its check
};

enum class TCoverFileState {
  kNotAsked,    // no --solutions: no solution line
  kWritten,     // "solution <path>"
  kNoCover,     // "solution none (no cover to write)"
  kNotWritten,  // "solution not written (<reason>)"
};

struct TFileOutcome {
  const char* File;
  bool Read;                 // the instance was read, and the sizes hold
  int NumRow;
  int NumCol;
  long long NonZeros;
  TFileStatus Status;
  std::string Failure;       // with kFailed: why
  int UncoverableRow;        // with kNoCover: the row, 0-based
  bool HasCover;
  long long Cost;
  std::vector<int> Cols;     // 0-based, ascending
  bool HasBound;
  long long Bound;
  long long Nodes;
  double Seconds;            // the whole file: reading, solving and checking
  TCoverFileState CoverFile;
  std::string CoverPath;     // with kWritten or kNotWritten
  std::string CoverFault;    // with kNotWritten: the system's reason
  bool Resumed;              // from a checkpoint (--resume): "resumed" line
  long long ResumedNodes;    // of Nodes, bounded by the runs before
  double ResumedSeconds;     // spent by the runs before
  bool ResumeRefused;        // the checkpoint does not fit the instance: status 2
  bool CheckpointUnwritten;  // a checkpoint could not be written (said on standard error)
};

// An outcome for `file` with nothing known yet: not read, failed.
TFileOutcome NewFileOutcome(const char* file);

struct TRunTotals {
  int Files;        // files named on the command line
  int Optimal;
  int NoCover;
  int Stopped;      // at a limit, or interrupted
  int Failed;
  int NotStarted;   // left unsolved after an interrupt
  double Seconds;   // the whole run
};

// The status's words, without the detail in parentheses that a block adds
// to "no cover" and "failed": "optimal", "no cover", "time limit", "node
// limit", "interrupted" or "failed".
const char* StatusWords(TFileStatus status);

// The gap between a cover's cost and a lower bound, in percent of the
// cost (of 1 when the cost is smaller, a cost of 0 or below included).
double GapPercent(long long cost, long long bound);

void PrintResultBlock(const TFileOutcome& outcome);

void CountOutcome(TRunTotals* totals, const TFileOutcome& outcome);

void PrintTotals(const TRunTotals& totals);
