#pragma once

#include <vector>

#include "covsolve/covsolve.h"

// The command line of the solver mode, `covsolve [options] FILE...`: what
// the options say, parsed once before anything is solved.

struct CommandLine {
  double time_limit = -1.0;           // seconds per instance; below 0: none
  long long node_limit = -1;          // nodes bounded per instance; below 0: none
  int threads = -1;                   // 0: as many as the cores this process may use;
                                      // below 0: not given (0, or 1 with helpers)
  const char* checkpoint = nullptr;   // the checkpoint file to write; null: none
  double checkpoint_every = 60.0;     // seconds between checkpoints
  const char* resume = nullptr;       // the checkpoint file to go on from; null: none
  const char* solutions = nullptr;    // folder for the cover files; null: none written
  covsolve::Format format = covsolve::Format::kAuto;  // of the instance files
  bool quiet = false;                 // no progress on standard error
  bool log = false;                   // progress as lines, one per line
  bool classic = false;               // the batch's search and bounding instead
  bool json = false;                  // JSON Lines on standard output instead of the blocks
  std::vector<const char*> files;     // the instance files, in the order given
};

enum class ParseOutcome {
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
ParseOutcome ParseCommandLine(int argc, char** argv, CommandLine* options);

// The programs that run the solver mode: covsolve, and covsolve-mpi,
// whose rank 0 runs it with the other ranks as helpers.
enum class Program { kCovsolve, kCovsolveMpi };

// The program's usage text, with the options and the exit statuses, on
// standard output.
void PrintUsage(Program program);
