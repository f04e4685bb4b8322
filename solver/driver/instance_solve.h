#pragma once

#include "covsolve/covsolve.h"
#include "driver/progress_display.h"
#include "driver/result_block.h"
#include "driver/run_helpers.h"

// One instance file in the solver mode: read in `format`, solved by
// covsolve::Solve within `options` (whose progress callback this sets),
// its cover checked by the library before it is reported. Fills `outcome`
// (a new one) for the result block; the cover file is the
// caller's. Faults are said on standard error: the file's, memory that
// cannot be had, and, loudly, a cover that fails its check, which is a
// fault of the solver. `helpers` (null: none) are told of the file and
// help with its search.
void SolveInstanceFile(const char* path, covsolve::Format format, covsolve::Options options,
                       ProgressMode progress, RunHelpers* helpers, FileOutcome* outcome);

// Says on standard error that the file at `path`, read in `format`, could
// not be read: "covsolve: FILE: line N: FAULT; not solved", and for a file
// that several formats fit under --format auto, the option that names one.
void SayUnreadable(const char* path, covsolve::Format format, const covsolve::Error& error);
