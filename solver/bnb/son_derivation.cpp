#include "bnb/son_derivation.h"

#include <cstdio>
#include <cstring>

#include "problem/incidence_lists.h"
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

// True when `col` covers at least one of the son's rows, which RowMark
// flags while the son's columns are derived.
bool CoversSomeRow(const TIncidenceLists& lists, int col) {
  for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
    if (lists.RowMark[lists.ColRow[k]] != 0) return true;
  }
  return false;
}

void MarkRows(const TIncidenceLists& lists, const TBrenchStruct* p, unsigned char mark) {
  for (int i = 0; i < p->NumRows; i++) lists.RowMark[p->Rows[i]] = mark;
}

// IsCoveredRowf through the row's own columns: ColMark flags the columns of
// the son's Combination whose value is 1.
int IsCoveredRowMarked(const TIncidenceLists& lists, int row) {
  if (GS.RowNumOnes[row] == 0) return 1;
  for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
    if (lists.ColMark[lists.RowColumn[k]] != 0) return 1;
  }
  return 0;
}

void MarkColumnsFixedToOne(const TIncidenceLists& lists, const TBrenchStruct* p,
                           unsigned char mark) {
  for (int i = 0; i < p->NumCombination; i++) {
    const int col = p->Combination[i];
    if (p->ColValue[col] == 1) lists.ColMark[col] = mark;
  }
}

// Frees a son that can no longer be completed into a cover and says so.
int RejectSon(TBrenchStruct* p, const char* message) {
  DeleteNode(&p);
  std::printf("%s", message);
  return 0;
}

}  // namespace

void generateRows(int coldel, TBrenchStruct* p, TBrenchStruct* padre) {
  const TIncidenceLists& lists = IncidenceLists();
  p->NumRows = 0;
  MarkColumnsFixedToOne(lists, p, 1);
  for (int i = 0; i < padre->NumRows; i++) {
    const int row = padre->Rows[i];
    if (IsCoveredRowMarked(lists, row) == 1 && p->RowCovered[row] == 0) {
      p->RowCovered[row] = 1;
      p->NumRowCovered = p->NumRowCovered + 1;
    }
    if (GS.Matrix[row][coldel] == 0) AddElement(p->Rows, &p->NumRows, row, GS.NumRow);
  }
  MarkColumnsFixedToOne(lists, p, 0);
  GS.NumActiveRows = p->NumRows;
  std::memcpy(GS.ActiveRows, p->Rows, sizeof(int) * p->NumRows);
  if (p->NumRows == 0) Allowable = 1;
}

int generateCols(TBrenchStruct* p, TBrenchStruct* padre, int coldel, int fixedvalue) {
  const TIncidenceLists& lists = IncidenceLists();
  MarkRows(lists, p, 1);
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
        MarkRows(lists, p, 0);
        return RejectSon(p, "elimino nodo non ammmissibile sono in gnerate cols");
      }
    } else if (!CoversSomeRow(lists, col)) {
      // Nothing left for this column to cover: it can only be 0 below here.
      Decide(p, col, 0);
      if (CanBeSolution(p, col) == 0) {
        MarkRows(lists, p, 0);
        return RejectSon(p, "elimino nodo non ammmissibile sono in generatecols");
      }
    } else {
      AddElement(p->FreeCols, &p->NumFreeCols, col, GS.NumCol);
    }
  }
  MarkRows(lists, p, 0);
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
