#pragma once

#include "driver/solver_options.h"

// The solver mode's exit statuses. When several apply, the first of
// interrupted, failed, stopped is the one returned.
constexpr int kModeStatusSolved = 0;        // every instance optimal or proved to have no cover
constexpr int kModeStatusFailed = 1;        // a file unread, a cover file unwritten, a check
                                            // failed, or the results not written
constexpr int kModeStatusUsage = 2;         // a usage error: nothing solved
constexpr int kModeStatusStopped = 3;       // some instance stopped at a limit
constexpr int kModeStatusInterrupted = 130; // SIGINT: the run ended early

// The solver mode: `covsolve [options] FILE...`, with the program's
// arguments after its name. Parses them, solves each file in turn, prints
// a result block for each and a total line after several, writes the
// cover files, and returns the exit status.
int SolverModeMain(int argc, char** argv);
