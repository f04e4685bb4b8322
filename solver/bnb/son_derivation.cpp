#include "bnb/son_derivation.h"

#include <cstdio>
#include <cstring>

#include "problem/index_list.h"
#include "problem/problem_record.h"

namespace {

// Marks `col` decided with `value` and appends it to the son's decided
// columns, which keep the order of the decisions.
void Decide(TBrenchStruct* p, int col, int value) {
  AddElement(p->Combination, &p->NumCombination, col, GS.NumCol);
  p->ColFixed[col] = 1;
  p->ColValue[col] = value;
}

// True when `col` covers at least one of the son's rows. The walk stops at
// the first such row.
bool CoversSomeRow(const TBrenchStruct* p, int col) {
  for (int i = 0; i < p->NumRows; i++) {
    if (GS.Matrix[p->Rows[i]][col] == 1) return true;
  }
  return false;
}

// Frees a son that can no longer be completed into a cover and says so.
int RejectSon(TBrenchStruct* p, const char* message) {
  DeleteNode(&p);
  std::printf("%s", message);
  return 0;
}

}  // namespace

void generateRows(int coldel, TBrenchStruct* p, TBrenchStruct* padre) {
  p->NumRows = 0;
  for (int i = 0; i < padre->NumRows; i++) {
    const int row = padre->Rows[i];
    if (IsCoveredRowf(row, p) == 1 && p->RowCovered[row] == 0) {
      p->RowCovered[row] = 1;
      p->NumRowCovered = p->NumRowCovered + 1;
    }
    if (GS.Matrix[row][coldel] == 0) AddElement(p->Rows, &p->NumRows, row, GS.NumRow);
  }
  GS.NumActiveRows = p->NumRows;
  std::memcpy(GS.ActiveRows, p->Rows, sizeof(int) * p->NumRows);
  if (p->NumRows == 0) Allowable = 1;
}

int generateCols(TBrenchStruct* p, TBrenchStruct* padre, int coldel, int fixedvalue) {
  p->NumFreeCols = 0;
  p->PartialValue = padre->PartialValue;
  for (int i = 0; i < padre->NumFreeCols; i++) {
    const int col = padre->FreeCols[i];
    if (p->ColFixed[col] == 1) continue;
    if (col == coldel) {
      Decide(p, col, fixedvalue);
      if (fixedvalue != 0) {
        p->PartialValue = p->PartialValue + GS.Cost[col];
      } else if (CanBeSolution(p, coldel) == 0) {
        return RejectSon(p, "elimino nodo non ammmissibile sono in gnerate cols");
      }
    } else if (!CoversSomeRow(p, col)) {
      // Nothing left for this column to cover: it can only be 0 below here.
      Decide(p, col, 0);
      if (CanBeSolution(p, col) == 0) {
        return RejectSon(p, "elimino nodo non ammmissibile sono in generatecols");
      }
    } else {
      AddElement(p->FreeCols, &p->NumFreeCols, col, GS.NumCol);
    }
  }
  std::memcpy(GS.ActiveCols, p->FreeCols, sizeof(int) * p->NumFreeCols);
  GS.NumActiveCols = p->NumFreeCols;
  return 1;
}

int CanBeSolution(TBrenchStruct* p, int coldel) {
  for (int i = 0; i < GS.ColNumOnes[coldel]; i++) {
    const int row = GS.ColRows[coldel][i];
    p->RowCandidates[row] = p->RowCandidates[row] - 1;
    if (p->RowCandidates[row] <= 0) return 0;
  }
  return 1;
}

int IsCoveredRowf(int Row, TBrenchStruct* p) {
  if (GS.RowNumOnes[Row] == 0) return 1;
  for (int i = 0; i < p->NumCombination; i++) {
    const int col = p->Combination[i];
    if (p->ColValue[col] == 1 && GS.Matrix[Row][col] == 1) return 1;
  }
  return 0;
}
