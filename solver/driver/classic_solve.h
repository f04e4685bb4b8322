#pragma once

#include "covsolve/covsolve.h"
#include "driver/result_block.h"

// One instance file solved as the batch solves it (--classic), through the
// batch's door (classic/batch.h: SolveFileAsBatch): loaded by the batch's
// loader (so its cost range and memory budget apply), bounded at the root
// and searched by the batch's own code, whose three progress lines per son
// go to standard output as in the batch. Fills `outcome` (a new one) for
// the same result block as the solver mode, nodes being the sons bounded;
// the cover is reported once its check against the instance has passed.
// Faults are said on standard error.
void SolveInstanceFileClassic(const char* path, covsolve::Format format, FileOutcome* outcome);
