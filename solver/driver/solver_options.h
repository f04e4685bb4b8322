#pragma once

#include <vector>

#include "covsolve/covsolve.h"

// The command line of the solver mode, `covsolve [options] FILE...`: what
// the options say, parsed once before anything is solved. The search's
// options (--time-limit, --threads, ..., --advanced NAME=VALUE) come from
// the library's option table (covsolve/option_table.h), which sets and
// checks them straight into the covsolve::Options that each search is
// given; the command line's own options (--format, --solutions, --quiet,
// ...) are a table of the same shape here.

struct CommandLine {
  covsolve::Options options;  // the search's, as the table's records set them
  covsolve::Format format = covsolve::Format::kAuto;  // of the instance files
  const char* solutions = nullptr;  // folder for the cover files; null: none written
  bool quiet = false;               // no progress on standard error
  bool log = false;                 // progress as lines, one per report
  bool json = false;                // JSON Lines on standard output instead of the blocks
  bool classic = false;             // the batch's search and bounding instead
  std::vector<const char*> files;   // the instance files, in the order given
};

enum class ParseOutcome {
  kRun,           // solve the files
  kHelp,          // print the usage and end with status 0
  kHelpAdvanced,  // print the advanced settings and end with status 0
  kVersion,       // print the version and end with status 0
  kUsageError,    // one line said what is wrong; end with status 2
};

// Parses the arguments after the program's name into *line, whose search
// options start as `defaults`. Options and files may come in any order;
// "--" ends the options, and everything after it is a file. An option's
// value is the next argument or follows "=" (--node-limit=10); an option
// given twice counts as given last. On kUsageError one line has been
// printed on standard error, naming the option and the fault; nothing else
// has been done. Throws std::bad_alloc when memory runs out (that is not a
// usage error).
ParseOutcome ParseCommandLine(int argc, char** argv, const covsolve::Options& defaults,
                              CommandLine* line);

// The programs that run the solver mode: covsolve, and covsolve-mpi,
// whose rank 0 runs it with the other ranks as helpers.
enum class Program { kCovsolve, kCovsolveMpi };

// The program's usage text on standard output: the options from the two
// tables, with the search's defaults as `defaults` has them, and the exit
// statuses.
void PrintUsage(Program program, const covsolve::Options& defaults);

// The advanced settings of the library's table on standard output, each
// with its range, its default and its help (--help-advanced).
void PrintAdvancedUsage();
