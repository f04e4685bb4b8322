#include "classic/cost_fixing.h"

#include "classic/index_list.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"

namespace {

unsigned long columns_fixed = 0;

void FixToZero(float Zlb, float Zub) {
  for (int i = 0; i < GS.NumPosCols; i++) {
    const int col = GS.PosCols[i];
    // Written as "not (at least)" so that a NaN bound or reduced cost fixes nothing.
    if (!(Zlb + GS.RedCost[col] >= Zub)) continue;
    if (GS.IsFixed[col] != 0) continue;
    GS.IsFixed[col] = 1;
    GS.FixedTo[col] = 0;
    columns_fixed++;
  }
}

// Takes out of ActiveRows every row that `col` covers. The walk goes from the
// last position down: a removal moves the last element into the hole, and
// that element has then already been looked at.
void RemoveRowsCoveredBy(int col) {
  for (int j = GS.NumActiveRows - 1; j >= 0; j--) {
    const int row = GS.ActiveRows[j];
    if (GS.Matrix[row][col] == 1 && GS.RowFixedCovered[row] == 0) {
      GS.RowFixedCovered[row] = 1;
      DeleteElement(GS.ActiveRows, &GS.NumActiveRows, j);
    }
  }
}

void FixToOne(float Zlb, float Zub) {
  for (int i = 0; i < GS.NumLagrCols; i++) {
    const int col = GS.LagrCols[i];
    // Leaving the column out raises the bound by -RedCost (>= 0): when
    // that reaches the upper bound, every cover without it costs at least
    // as much as the run's cover already found.
    if (!(Zlb - GS.RedCost[col] >= Zub)) continue;
    if (GS.IsFixed[col] != 0) continue;
    GS.IsFixed[col] = 1;
    GS.FixedTo[col] = 1;
    columns_fixed++;
    Fix = Fix + GS.Cost[col];
    NoteFixedToOne(col);
    RemoveRowsCoveredBy(col);
  }
}

}  // namespace

unsigned long ColumnsFixedSoFar() { return columns_fixed; }

void SensAnal(float Zlb, float Zub) {
  FixToZero(Zlb, Zub);
  FixToOne(Zlb, Zub);
}
