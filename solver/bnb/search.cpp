#include "bnb/search.h"

#include <cstdio>
#include <cstring>

#include "bnb/open_list.h"
#include "bnb/son_derivation.h"
#include "lagrange/run_cover.h"
#include "lagrange/subgradient.h"
#include "problem/problem_record.h"

namespace {

constexpr int kSonIterations = 48;    // subgradient iterations per son
constexpr float kSonAlpha = 2.0f;     // step parameter of a son's run
constexpr float kNoBranchCost = 100000000.0f;  // reduced costs from here up never branch

// The son's rows when its branching column is fixed to 0: the father's,
// loaded into GS for the bounding as well.
void CopyFatherRows(TBrenchStruct* son, const TBrenchStruct* padre) {
  std::memcpy(GS.ActiveRows, padre->Rows, sizeof(int) * padre->NumRows);
  GS.NumActiveRows = padre->NumRows;
  std::memcpy(son->Rows, padre->Rows, sizeof(int) * padre->NumRows);
  son->NumRows = padre->NumRows;
}

// Keeps the son's bounding results, which the next son's run overwrites in GS.
void KeepBoundingResults(TBrenchStruct* son) {
  std::memcpy(son->RedCost, GS.RedCost, sizeof(float) * GS.RedCostDim);
  std::memcpy(son->Penalty, GS.Penalty, sizeof(float) * GS.PenaltyDim);
}

void PrintProgress(const TBrenchStruct* son) {
  std::printf("\nUpper bound=%f", static_cast<double>(ub));
  std::printf("\nfiglio->PartialValue=%f", static_cast<double>(son->PartialValue));
  std::printf("\nLower bound=%f", static_cast<double>(son->LowerBound));
}

// The three pruning tests, in order. Each is written as "not at most" so
// that a NaN on either side prunes.
bool IsPruned(const TBrenchStruct* son) {
  if (!(son->LowerBound <= ub)) return true;
  if (son->Level > GS.NumCol + 1) return true;
  return !(son->PartialValue <= ub);
}

void FileOpenSon(TBrenchStruct** son, TBrenchStruct** tree, int* MaxLung) {
  Insert_best_first(son, tree);
  const int length = static_cast<int>(Lunghezza_lista(*tree));
  if (length > *MaxLung) *MaxLung = length;
}

// Offers the cover that the son's bounding run kept, with the son's columns
// decided to 1, to the incumbent.
void OfferRunCover(const TBrenchStruct* son, TIncumbent* best) {
  if (RunCover.Found == 0) return;
  const float cost = RunCover.Cost + son->PartialValue;
  if (!(cost < ub)) return;
  TakeRunCover(best, son, cost);
  ub = cost;
}

// Builds, bounds and files the son of `padre` with branch value `value`.
void HandleSon(TBrenchStruct** tree, TBrenchStruct* padre, TIncumbent* best, int* MaxLung,
               int DelCol, int value) {
  Allowable = 0;
  TBrenchStruct* son = AllocSon(padre, value, DelCol);
  if (value == 1) {
    generateRows(DelCol, son, padre);
  } else {
    CopyFatherRows(son, padre);
  }
  if (generateCols(son, padre, DelCol, value) == 0) return;  // already freed

  int reached = 0;  // not used: a son's run proving its bound changes nothing here
  son->LowerBound =
      NodeSubGradientLoop(value, son, padre, kSonIterations, kSonAlpha, &reached) +
      son->PartialValue;
  OfferRunCover(son, best);
  if (Delete) {  // the son's subproblem has no cover
    DeleteNode(&son);
    return;
  }
  KeepBoundingResults(son);
  PrintProgress(son);
  nodicreati = nodicreati + 1;

  if (IsPruned(son)) {
    DeleteNode(&son);
  } else if (Allowable == 1) {
    Elabora_foglia(*tree, &son, best, &ub);
  } else {
    FileOpenSon(&son, tree, MaxLung);
  }
}

}  // namespace

void Search(TBrenchStruct** tree, TIncumbent* best, TBrenchStruct** last, int* MaxLung) {
  while (*tree != nullptr) {
    TBrenchStruct* padre = nullptr;
    RootExtract(tree, &padre);
    const int DelCol = getCol(padre);
    const int go_on = MakeSon(tree, padre, best, last, MaxLung, DelCol);
    DeleteNode(&padre);
    if (go_on == 0) return;
  }
}

int MakeSon(TBrenchStruct** tree, TBrenchStruct* padre, TIncumbent* best,
            TBrenchStruct** /*last*/, int* MaxLung, int DelCol) {
  HandleSon(tree, padre, best, MaxLung, DelCol, 1);
  HandleSon(tree, padre, best, MaxLung, DelCol, 0);
  return 1;
}

int getCol(TBrenchStruct* padre) {
  return findCol(padre->RedCost, padre->ColFixed, GS.NumCol);
}

// Strictly less: the lowest column wins a tie, and a NaN never qualifies.
int findCol(float* CostoRidotto, int* DeletedCol, int NumCol) {
  int column = 0;
  float smallest = kNoBranchCost;
  for (int j = 0; j < NumCol; j++) {
    if (CostoRidotto[j] < smallest && DeletedCol[j] == 0) {
      column = j;
      smallest = CostoRidotto[j];
    }
  }
  return column;
}

void Elabora_foglia(TBrenchStruct* /*tree*/, TBrenchStruct** figlio, TIncumbent* best, float* ub) {
  TBrenchStruct* leaf = *figlio;
  if (leaf->PartialValue < *ub) {
    TakeLeafCover(best, leaf);
    *ub = leaf->PartialValue;
  }
  DeleteNode(figlio);
}

void Sol_disp(TBrenchStruct* p, int /*N*/) {
  std::printf("\nIl livello e' %d \n", p->Level);
  std::printf("Il costo della soluzione e' %f \n", static_cast<double>(p->PartialValue));
  std::printf("\n Combination vale:\n");
  for (int i = 0; i < p->NumCombination; i++) std::printf("%d\t", p->Combination[i]);
}
