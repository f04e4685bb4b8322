#include "classic/random_instance.h"

#include <cassert>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classic/console.h"
#include "classic/derived_structures.h"
#include "classic/memory.h"
#include "classic/problem_record.h"

// Each draw is scaled in single precision; a platform that evaluated floats
// in a wider format would draw other instances from the same sequence.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round to float at each step");

namespace {

// A draw r is a uniform integer from 0 to kDrawMax (15 bits).
constexpr int kDrawMax = 32767;

// r is rand() % 32768, the low 15 bits. Where RAND_MAX is 32767 that is
// rand() itself, so such a platform's own sequence is used unchanged; where
// RAND_MAX + 1 is a larger power of two (glibc: 2^31) every 15-bit value is
// equally likely. Taking the high bits (rand() >> 16) would fit glibc's range
// only.
static_assert((RAND_MAX + 1ULL) % (kDrawMax + 1ULL) == 0,
              "rand() % 32768 must be uniform over 0 ... 32767");

int DrawFifteenBits() { return std::rand() % (kDrawMax + 1); }

// q = r / 32767 in single precision: 0 and 1 are both reachable.
float DrawFraction() {
  return static_cast<float>(DrawFifteenBits()) / static_cast<float>(kDrawMax);
}

// The single-precision product `scale` × q truncated toward zero. Truncated
// into 64 bits: float(scale) rounds up to 2^31 for a scale near INT_MAX,
// which an int cannot hold.
long long TruncatedProduct(int scale, float q) {
  return static_cast<long long>(static_cast<float>(scale) * q);
}

// A draw that truncates to 0 gives 1, so every cost is at least 1, and
// `maxcost` comes only from r = 32767.
void DrawCosts(TGlobalS* record, int maxcost) {
  record->Cost = NewArray<float>(record->NumCol, "the column costs");
  for (int c = 0; c < record->NumCol; c++) {
    long long cost = TruncatedProduct(maxcost, DrawFraction());
    if (cost == 0) cost = 1;
    record->Cost[c] = static_cast<float>(cost);
  }
}

// Draws columns until one is not yet in the row (its Matrix entry is 0). A
// draw outside 0 ... NumCol - 1 is reported and never used: it is drawn
// again. Every rejected draw still consumes one call of rand.
int DrawNewColumn(const int* matrix_row, int num_col) {
  for (;;) {
    long long column = TruncatedProduct(num_col, DrawFraction());
    if (column == num_col) column = num_col - 1;
    if (column < 0 || column > num_col - 1) {
      std::printf("c'\xE8" " un errore");
      WaitForKey();
      continue;
    }
    if (matrix_row[column] == 1) continue;
    return static_cast<int>(column);
  }
}

// Row r gets from 1 to NumCol distinct columns, kept in the order drawn; a
// count of NumCol comes only from r = 32767.
void DrawRow(TGlobalS* record, int row) {
  const int num_col = record->NumCol;
  long long drawn_count = TruncatedProduct(num_col, DrawFraction());
  if (drawn_count == 0) drawn_count = 1;
  assert(drawn_count <= num_col);
  const int count = static_cast<int>(drawn_count);

  int* columns = NewArray<int>(count, "the column list of a row");
  int* matrix_row = NewArray<int>(num_col, "a row of the incidence matrix");
  std::memset(matrix_row, 0, sizeof(int) * static_cast<std::size_t>(num_col));
  for (int j = 0; j < count; j++) {
    columns[j] = DrawNewColumn(matrix_row, num_col);
    matrix_row[columns[j]] = 1;
  }
  record->RowNumOnes[row] = count;
  record->RowCols[row] = columns;
  record->Matrix[row] = matrix_row;
}

}  // namespace

// The instance part is drawn into a record of its own; the derived
// structures and working lists are then built by the same code as the
// reader's, so the bounding and the search see no difference.
void RandomGen(int ncol, int nrow, int maxcost) {
  assert(ncol >= 1 && ncol <= kMaxRandomCols);
  assert(nrow >= 0);
  assert(maxcost >= 1);

  TGlobalS record = {};
  record.NumCol = ncol;
  record.NumRow = nrow;
  DrawCosts(&record, maxcost);
  record.RowNumOnes = NewArray<int>(nrow, "the column counts of the rows");
  record.RowCols = NewArray<int*>(nrow, "the column lists of the rows");
  record.Matrix = NewArray<int*>(nrow, "the incidence matrix");
  for (int r = 0; r < nrow; r++) DrawRow(&record, r);

  // A random instance is made for tests and fits in memory by design, so a
  // failure here ends the program, as CheckedMalloc does above.
  if (BuildDerivedStructures(&record) == 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nout of memory: cannot build the working lists of a random instance\n");
    std::exit(EXIT_FAILURE);
  }
  GS = record;
}
