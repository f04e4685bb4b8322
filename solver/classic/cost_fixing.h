#pragma once

// Reduced-cost fixing for the current bounding run, given its lower bound
// `Zlb` (just raised by the calling evaluation) and upper bound `Zub`:
//  - a column of PosCols whose Zlb + RedCost reaches Zub is fixed to 0;
//  - a column of LagrCols whose Zlb - RedCost reaches Zub is fixed to 1: its
//    cost joins Fix, the rows it covers leave ActiveRows, and the run's
//    cover record notes it (see run_cover.h).
// Both are sound only because the run keeps the cover that set Zub.
// Fixed columns are skipped by the later evaluations of the same run; the
// next run clears the fixing. A NaN on either side of a test fixes nothing.
void SensAnal(float Zlb, float Zub);

// How many columns SensAnal has fixed since the program started: a caller
// that keeps a list of unfixed columns re-reads IsFixed only when this moved.
unsigned long ColumnsFixedSoFar();
