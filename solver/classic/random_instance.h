#pragma once

// The largest column count RandomGen accepts. A column is drawn as the
// truncated single-precision product of the column count and a 15-bit
// fraction, which has 32768 values; up to this count every column is some
// draw's result (checked value by value), beyond it rounding leaves some
// columns unreachable and a row asking for nearly all of them would redraw
// for ever.
constexpr int kMaxRandomCols = 32709;

// Fills GS, which must be empty (program start, or after DeleteGS), with a
// random instance of `ncol` columns and `nrow` rows, without a file, and
// builds every derived structure and working list as the reader does: all
// rows and all columns active. Each cost is a whole number from 1 to
// `maxcost`; each row lists from 1 to `ncol` distinct columns in the order
// they were drawn. The draws continue the standard generator's sequence
// (rand) from where it stands: RandomGen does not seed it. Costs first, in
// column order; then, row after row, the row's count and its column draws,
// rejected ones included.
//
// Requires 1 <= ncol <= kMaxRandomCols, nrow >= 0 and maxcost >= 1. Release
// with DeleteGS.
void RandomGen(int ncol, int nrow, int maxcost);
