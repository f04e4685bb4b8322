#pragma once

#include <string>

// The check that the batch's cover passes before covsolve --classic
// reports it: taken against the instance itself, apart from the search
// that found it, so that a fault of the search shows as a failed check
// rather than as a wrong answer. A cover passes when its columns are
// within the instance, ascending without repeats, cover every row, and
// cost what the search says, the cost summed again in whole numbers from
// the instance's costs.

// Checks `cols[0 .. num_cols)` (0-based) against the instance held in GS
// (whose costs are whole numbers that a float holds exactly: the loader
// has checked their range). False with *fault saying what is wrong, e.g.
// "row 12 is covered by no column of the cover" (rows and columns from 1).
bool CheckCoverOfGS(const int* cols, int num_cols, long long cost, std::string* fault);
