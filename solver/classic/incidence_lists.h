#pragma once

#include <cstddef>

#include "classic/problem_record.h"

// The incidence of the instance in GS as two sets of flat lists, for the
// bounding and the son derivation, which otherwise would scan the dense
// Matrix: for each row its distinct columns ascending, for each column its
// rows ascending. Beside them, scratch arrays sized for the instance, so
// that nothing is allocated while a node is derived or bounded. Every
// scratch array is back at its resting value (0, or -1 for ColPosition)
// whenever control leaves the function that used it.
constexpr int kSubHead = 4;

struct TIncidenceLists {
  std::size_t* RowStart;  // columns of row r: RowColumn[RowStart[r] .. RowStart[r + 1])
  int* RowColumn;
  std::size_t* ColStart;  // rows of column c: ColRow[ColStart[c] .. ColStart[c + 1])
  int* ColRow;
  unsigned char* ColMark;  // scratch per column, at rest 0
  unsigned char* RowMark;  // scratch per row, at rest 0
  int* RowCount;           // scratch per row, at rest 0
  int* ColPosition;        // scratch per column, at rest -1

  // The subproblem that the bounding saw last, kept for the evaluations
  // that follow on the same one: ActiveCols and ActiveRows as they stood.
  // Its rows go by their place j in that ActiveRows (RowPlace[row] = j), so
  // that the bounding's per-row work runs over short contiguous arrays. For
  // each position i of those ActiveCols, the places of the active rows that
  // the column covers, ascending: SubRow[SubStart[i] .. SubStart[i + 1]).
  // The first kSubHead of them are also in SubHead[i * kSubHead ...], padded
  // with NumSubRows. SubWidth is the longest of those lists; SubStart and
  // SubRow are filled only when it exceeds kSubHead, since otherwise the
  // heads hold everything.
  int* SubCols;
  int NumSubCols;
  int* SubRows;
  int NumSubRows;
  std::size_t* SubStart;
  int* SubRow;
  int* SubHead;
  int SubWidth;
  bool SubValid;
  int* RowPlace;
  // Per place, plus one for the padding place NumSubRows: the multipliers
  // as the evaluations read them (+0.0f at the padding place), a count (at
  // rest 0, the padding place included), and the subgradient (the padding
  // place unused).
  float* PlaceWeight;
  int* PlaceCount;
  float* PlaceSubGrad;
  // Positions of those ActiveCols whose column was unfixed when last seen,
  // ascending: the columns that an evaluation has to look at.
  int* LivePosition;
  int NumLive;
  // Beside LagrCols, entry for entry: each column's position in ActiveCols,
  // as the last evaluation split them (room NumCol).
  int* LagrPosition;
};

// Builds the lists for the instance now in GS, releasing older ones.
TIncidenceLists& BuildIncidenceLists();

namespace incidence_lists_state {
extern TIncidenceLists lists;
// What the lists were built from (GS.Matrix and the sizes), or null.
extern int** built_for;
extern int built_cols;
extern int built_rows;
}  // namespace incidence_lists_state

// The lists of the instance now in GS, built on first use after each fill
// of GS and kept until DeleteGS. The bounding asks for them several times
// per evaluation, so the check that they are current is inline.
inline TIncidenceLists& IncidenceLists() {
  using namespace incidence_lists_state;
  const bool current = built_for != nullptr && built_for == GS.Matrix &&
                       built_cols == GS.NumCol && built_rows == GS.NumRow;
  return current ? lists : BuildIncidenceLists();
}

// Frees the lists; DeleteGS calls it.
void ReleaseIncidenceLists();
