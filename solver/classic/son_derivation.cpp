#include "classic/son_derivation.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "classic/incidence_lists.h"
#include "classic/index_list.h"
#include "classic/problem_record.h"

namespace {

// Marks `col` decided with `value` and appends it to the son's decided
// columns, which keep the order of the decisions.
void Decide(TBrenchStruct* p, int col, int value) {
  AddElement(p->Combination, &p->NumCombination, col, GS.NumCol);
  p->ColFixed[col] = 1;
  p->ColValue[col] = value;
}

// Answers "does this column cover one of the son's rows?" for the column
// derivation, from marks set once per son. A father that has decided some
// column is a son itself, and every free column of a son covers one of its
// rows (generateCols keeps no other), so:
//  - a son with branch value 0 has its father's rows, and each free column
//    covers one of them;
//  - a son with branch value 1 has lost only rows of its branching column,
//    so only a column that covers one of those can have lost all its rows:
//    such columns are marked and walk their rows to the first of the son's.
// A father with no decided column (the root) may have free columns that
// cover no row, so every column is asked, from marks either on the columns
// of the son's rows (when those rows are short next to the father's free
// columns, so the answer is one lookup) or on the son's rows themselves.
// Each way gives exactly the dense test's answer.
enum class CoverTest { kEveryColumn, kMarkedColumnsWalk, kColumnMark, kRowWalk };

struct SonRowCover {
  const TIncidenceLists* lists;
  const TBrenchStruct* son;
  int coldel;
  CoverTest test;
};

// Marking the columns pays while the son's rows hold at most this many
// non-zeros per free column of the father.
constexpr std::size_t kColumnMarkingRatio = 4;

void MarkColumnsOfRow(const TIncidenceLists& lists, int row, unsigned char mark) {
  for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
    lists.ColMark[lists.RowColumn[k]] = mark;
  }
}

void MarkSonRowCover(const SonRowCover& cover, unsigned char mark) {
  const TIncidenceLists& lists = *cover.lists;
  if (cover.test == CoverTest::kEveryColumn) return;
  if (cover.test == CoverTest::kMarkedColumnsWalk) {
    const int coldel = cover.coldel;
    for (std::size_t k = lists.ColStart[coldel]; k < lists.ColStart[coldel + 1]; k++) {
      MarkColumnsOfRow(lists, lists.ColRow[k], mark);
    }
  }
  for (int i = 0; i < cover.son->NumRows; i++) {
    const int row = cover.son->Rows[i];
    if (cover.test == CoverTest::kColumnMark) {
      MarkColumnsOfRow(lists, row, mark);
    } else {
      lists.RowMark[row] = mark;
    }
  }
}

#ifndef NDEBUG
// What generateCols leaves in a son, and the derivation of its sons relies
// on: each free column is undecided and covers one of the son's rows.
bool FreeColumnsAreUndecidedAndCoverRows(const TIncidenceLists& lists, const TBrenchStruct* p) {
  for (int r = 0; r < p->NumRows; r++) lists.RowMark[p->Rows[r]] = 1;
  bool holds = true;
  for (int i = 0; i < p->NumFreeCols && holds; i++) {
    const int col = p->FreeCols[i];
    bool covers = false;
    for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
      covers = covers || lists.RowMark[lists.ColRow[k]] != 0;
    }
    holds = covers && p->ColFixed[col] == 0;
  }
  for (int r = 0; r < p->NumRows; r++) lists.RowMark[p->Rows[r]] = 0;
  return holds;
}

// What the search keeps of every node: no column decided to 1 covers one of
// its rows.
bool NoRowCoveredByADecidedColumn(const TIncidenceLists& lists, const TBrenchStruct* p) {
  for (int r = 0; r < p->NumRows; r++) {
    const int row = p->Rows[r];
    for (std::size_t k = lists.RowStart[row]; k < lists.RowStart[row + 1]; k++) {
      const int col = lists.RowColumn[k];
      if (p->ColFixed[col] == 1 && p->ColValue[col] == 1) return false;
    }
  }
  return true;
}
#endif

SonRowCover StartSonRowCover(const TIncidenceLists& lists, const TBrenchStruct* son,
                             const TBrenchStruct* padre, int coldel, int fixedvalue) {
  SonRowCover cover{&lists, son, coldel, CoverTest::kEveryColumn};
  if (padre->NumCombination > 0) {
    assert(FreeColumnsAreUndecidedAndCoverRows(lists, padre));
    if (fixedvalue != 0) cover.test = CoverTest::kMarkedColumnsWalk;
  } else {
    std::size_t row_work = 0;
    for (int i = 0; i < son->NumRows; i++) {
      const int row = son->Rows[i];
      row_work += lists.RowStart[row + 1] - lists.RowStart[row];
    }
    const bool by_column =
        row_work <= kColumnMarkingRatio * static_cast<std::size_t>(padre->NumFreeCols);
    cover.test = by_column ? CoverTest::kColumnMark : CoverTest::kRowWalk;
  }
  MarkSonRowCover(cover, 1);
  return cover;
}

template <CoverTest kTest>
bool SonRowCovers(const SonRowCover& cover, int col) {
  const TIncidenceLists& lists = *cover.lists;
  if (kTest == CoverTest::kEveryColumn) return true;
  if (kTest == CoverTest::kColumnMark) return lists.ColMark[col] != 0;
  if (kTest == CoverTest::kMarkedColumnsWalk && lists.ColMark[col] == 0) return true;
  for (std::size_t k = lists.ColStart[col]; k < lists.ColStart[col + 1]; k++) {
    if (lists.RowMark[lists.ColRow[k]] != 0) return true;
  }
  return false;
}

// Puts the marks back to rest; to be called while the son's rows exist.
void ClearSonRowCover(const SonRowCover& cover) { MarkSonRowCover(cover, 0); }

// Says why a son can no longer be completed into a cover.
int RejectSon(const char* message) {
  std::printf("%s", message);
  return 0;
}

}  // namespace

void generateRows(int coldel, TBrenchStruct* p, TBrenchStruct* padre) {
  assert(NoRowCoveredByADecidedColumn(IncidenceLists(), padre));
  p->NumRows = 0;
  for (int i = 0; i < padre->NumRows; i++) {
    const int row = padre->Rows[i];
    // No column decided to 1 covers a row of the father, and the son has
    // decided none of its own yet (AllocSon leaves `coldel` undecided), so
    // of IsCoveredRowf's two ways only a row without columns counts.
    if (GS.RowNumOnes[row] == 0 && p->RowCovered[row] == 0) {
      p->RowCovered[row] = 1;
      p->NumRowCovered = p->NumRowCovered + 1;
    }
    if (GS.Matrix[row][coldel] == 0) AddElement(p->Rows, &p->NumRows, row, GS.NumRow);
  }
  GS.NumActiveRows = p->NumRows;
  std::memcpy(GS.ActiveRows, p->Rows, sizeof(int) * p->NumRows);
  if (p->NumRows == 0) Allowable = 1;
}

namespace {

// generateCols' walk over the father's free columns, for one way of testing
// the cover. Returns 0 when the son was rejected (and freed), 1 otherwise.
template <CoverTest kTest>
int DeriveColumns(TBrenchStruct* p, const TBrenchStruct* padre, int coldel, int fixedvalue,
                  const SonRowCover& cover) {
  int* free_cols = p->FreeCols;
  int num_free = 0;  // kept here: the stores through p's arrays cannot touch it
  // A father with a decided column has undecided free columns.
  constexpr bool kMayBeDecided = kTest == CoverTest::kColumnMark || kTest == CoverTest::kRowWalk;
  for (int i = 0; i < padre->NumFreeCols; i++) {
    const int col = padre->FreeCols[i];
    if (kMayBeDecided && p->ColFixed[col] == 1) continue;
    if (col == coldel) {
      Decide(p, col, fixedvalue);
      if (fixedvalue != 0) {
        p->PartialValue = p->PartialValue + GS.Cost[col];
      } else if (CanBeSolution(p, coldel) == 0) {
        ClearSonRowCover(cover);
        return RejectSon("elimino nodo non ammmissibile sono in gnerate cols");
      }
    } else if (!SonRowCovers<kTest>(cover, col)) {
      // Nothing left for this column to cover: it can only be 0 below here.
      Decide(p, col, 0);
      if (CanBeSolution(p, col) == 0) {
        ClearSonRowCover(cover);
        return RejectSon("elimino nodo non ammmissibile sono in generatecols");
      }
    } else {
      AddElement(free_cols, &num_free, col, GS.NumCol);
    }
  }
  p->NumFreeCols = num_free;
  return 1;
}

// DeriveColumns when every free column but `coldel` stays free: the
// father's list without it, and `coldel` decided.
int KeepEveryColumnBut(TBrenchStruct* p, const TBrenchStruct* padre, int coldel, int fixedvalue) {
  const int* cols = padre->FreeCols;
  const int count = padre->NumFreeCols;
  int at = 0;
  while (at < count && cols[at] != coldel) at++;
  std::memcpy(p->FreeCols, cols, sizeof(int) * static_cast<std::size_t>(at));
  p->NumFreeCols = at;
  if (at == count) return 1;
  std::memcpy(p->FreeCols + at, cols + at + 1, sizeof(int) * static_cast<std::size_t>(count - at - 1));
  p->NumFreeCols = count - 1;
  Decide(p, coldel, fixedvalue);
  if (fixedvalue != 0) {
    p->PartialValue = p->PartialValue + GS.Cost[coldel];
  } else if (CanBeSolution(p, coldel) == 0) {
    return RejectSon("elimino nodo non ammmissibile sono in gnerate cols");
  }
  return 1;
}

}  // namespace

int generateCols(TBrenchStruct* p, TBrenchStruct* padre, int coldel, int fixedvalue) {
  const SonRowCover cover = StartSonRowCover(IncidenceLists(), p, padre, coldel, fixedvalue);
  p->NumFreeCols = 0;
  p->PartialValue = padre->PartialValue;
  int derived = 0;
  switch (cover.test) {
    case CoverTest::kEveryColumn:
      derived = KeepEveryColumnBut(p, padre, coldel, fixedvalue);
      break;
    case CoverTest::kMarkedColumnsWalk:
      derived = DeriveColumns<CoverTest::kMarkedColumnsWalk>(p, padre, coldel, fixedvalue, cover);
      break;
    case CoverTest::kColumnMark:
      derived = DeriveColumns<CoverTest::kColumnMark>(p, padre, coldel, fixedvalue, cover);
      break;
    case CoverTest::kRowWalk:
      derived = DeriveColumns<CoverTest::kRowWalk>(p, padre, coldel, fixedvalue, cover);
      break;
  }
  if (derived == 0) return 0;
  ClearSonRowCover(cover);
  std::memcpy(GS.ActiveCols, p->FreeCols, sizeof(int) * p->NumFreeCols);
  GS.NumActiveCols = p->NumFreeCols;
  return 1;
}

namespace {

// The son with value 0 keeps its father's rows: they are copied into the
// son and loaded into GS for its bounding.
void CopyFatherRows(TBrenchStruct* son, const TBrenchStruct* padre) {
  std::memcpy(GS.ActiveRows, padre->Rows, sizeof(int) * padre->NumRows);
  GS.NumActiveRows = padre->NumRows;
  std::memcpy(son->Rows, padre->Rows, sizeof(int) * padre->NumRows);
  son->NumRows = padre->NumRows;
}

}  // namespace

TBrenchStruct* DeriveSon(TBrenchStruct* padre, int coldel, int value, TSonStatus* status) {
  Allowable = 0;
  TBrenchStruct* son = AllocSon(padre, value, coldel);
  if (value == 1) {
    generateRows(coldel, son, padre);
  } else {
    CopyFatherRows(son, padre);
  }
  if (generateCols(son, padre, coldel, value) == 0) {
    *status = TSonStatus::kRejected;
  } else {
    *status = Allowable == 1 ? TSonStatus::kLeaf : TSonStatus::kOpen;
  }
  return son;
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
