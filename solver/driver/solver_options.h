#pragma once

#include <vector>

#include "covsolve/covsolve.h"

// The command line of the solver mode, `covsolve [options] FILE...`: what
// the options say, parsed once before anything is solved.

struct TSolverOptions {
  double TimeLimit = -1.0;           // seconds per instance; below 0: none
  long long NodeLimit = -1;          // nodes bounded per instance; below 0: none
  int Threads = -1;                  // 0: as many as the cores this process may use;
                                     // below 0: not given (0, or 1 with helpers)
  const char* Checkpoint = nullptr;  // the checkpoint file to write; null: none
  double CheckpointEvery = 60.0;     // seconds between checkpoints
  const char* Resume = nullptr;      // the checkpoint file to go on from; null: none
  const char* SolutionDir = nullptr;  // folder for the cover files; null: none written
  covsolve::Format Format = covsolve::Format::kAuto;  // of the instance files
  bool Quiet = false;                // no progress on standard error
  bool Log = false;                  // progress as lines, one per line
  bool Classic = false;              // the batch's search and bounding instead
  bool Json = false;                 // JSON Lines on standard output instead of the blocks
  std::vector<const char*> Files;    // the instance files, in the order given
};

enum class TParseOutcome {
  kRun,         // solve the files
  kHelp,        // print the usage and end with status 0
  kVersion,     // print the version and end with status 0
  kUsageError,  // one line said what is wrong; end with status 2
};

// Parses the arguments after the program's name. Options and files may come
// in any order; "--" ends the options, and everything after it is a file.
// An option's value is the next argument or follows "=" (--node-limit=10).
// On kUsageError one line has been printed on standard error, naming the
// option and the fault; nothing else has been done. Throws std::bad_alloc
// when memory runs out (that is not a usage error).
TParseOutcome ParseSolverOptions(int argc, char** argv, TSolverOptions* options);

// The programs that run the solver mode: covsolve, and covsolve-mpi,
// whose rank 0 runs it with the other ranks as helpers.
enum class TProgram { kCovsolve, kCovsolveMpi };

// The program's usage text, with the options and the exit statuses, on
// standard output.
void PrintUsage(TProgram program);
