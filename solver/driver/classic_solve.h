#pragma once

#include "covsolve/covsolve.h"
#include "driver/result_block.h"

// One instance file solved as the batch solves it (--classic): loaded into
// GS by the batch's loader (so its cost range and memory budget apply),
// bounded at the root and searched by the batch's own code, whose three
// progress lines per son go to standard output as in the batch. Fills
// `outcome` (which NewFileOutcome made) for the same result block as the
// solver mode, nodes being the sons bounded; the cover is checked against
// the instance before it is reported. GS is empty again on return.
void SolveInstanceFileClassic(const char* path, covsolve::Format format, TFileOutcome* outcome);
