#pragma once

#include <cstddef>

// The incidence of the instance in GS as two sets of flat lists, for the
// bounding and the son derivation, which otherwise would scan the dense
// Matrix: for each row its distinct columns ascending, for each column its
// rows ascending. Beside them, scratch arrays sized for the instance, so
// that nothing is allocated while a node is derived or bounded. Every
// scratch array is back at its resting value (0, or -1 for ColPosition)
// whenever control leaves the function that used it.
struct TIncidenceLists {
  std::size_t* RowStart;  // columns of row r: RowColumn[RowStart[r] .. RowStart[r + 1])
  int* RowColumn;
  std::size_t* ColStart;  // rows of column c: ColRow[ColStart[c] .. ColStart[c + 1])
  int* ColRow;
  unsigned char* ColMark;  // scratch per column, at rest 0
  unsigned char* RowMark;  // scratch per row, at rest 0
  int* RowCount;           // scratch per row, at rest 0
  int* ColPosition;        // scratch per column, at rest -1
  float* RowWeight;        // scratch per row, at rest +0.0f
  std::size_t NumNonZeros;
};

// The lists of the instance now in GS, built on first use after each fill
// of GS and kept until DeleteGS.
const TIncidenceLists& IncidenceLists();

// Frees the lists; DeleteGS calls it.
void ReleaseIncidenceLists();
