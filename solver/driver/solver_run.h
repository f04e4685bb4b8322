#pragma once

#include "driver/run_helpers.h"
#include "driver/solver_options.h"

// The solver mode's exit statuses. When several apply, the first of
// a signal, failed, stopped is the one returned.
constexpr int kModeStatusSolved = 0;        // every instance optimal or proved to have no cover
constexpr int kModeStatusFailed = 1;        // a file unread, a cover file unwritten, a check
                                            // failed, or the results not written
constexpr int kModeStatusUsage = 2;         // a usage error: nothing solved
constexpr int kModeStatusStopped = 3;       // some instance stopped at a limit
// A signal (SIGINT, SIGTERM, SIGHUP) ended the run early: 128 + its number,
// 130 for SIGINT.
constexpr int kModeStatusSignalBase = 128;

// The solver mode: `covsolve [options] FILE...`, with the program's
// arguments after its name. Parses them, solves each file in turn, prints
// a result block for each and a total line after several (with --json a
// JSON line for each and a total line), writes the cover files, and
// returns the exit status. `output_closed`: standard
// output was closed when the program started (it is now /dev/null), so the
// results reach no one and the run fails. `helpers` (null: none) help
// with each search, as covsolve-mpi's ranks do; a run with helpers
// searches on one thread of this process unless --threads says otherwise,
// and refuses --classic. `program` says whose usage --help prints.
int SolverModeMain(int argc, char** argv, bool output_closed, RunHelpers* helpers = nullptr,
                   Program program = Program::kCovsolve);
