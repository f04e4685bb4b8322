#pragma once

#include "bnb/exact_search.h"
#include "driver/progress_display.h"
#include "driver/result_block.h"

// One instance file in the solver mode: read into lists, held as row and
// column lists only (never as the batch's dense record), solved by
// SolveCover within `settings`, its cover checked against the instance.
// Fills `outcome` (which NewFileOutcome made) for the result block; the
// cover file is the caller's. Faults are said on standard error: the
// reader's, memory that cannot be had, and, loudly, a cover that fails its
// check, which is a fault of the solver.
void SolveInstanceFile(const char* path, const TSolveSettings& settings, TProgressMode progress,
                       TFileOutcome* outcome);
