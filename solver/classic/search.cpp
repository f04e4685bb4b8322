#include "classic/search.h"

#include <cstdio>
#include <cstring>

#include "classic/float_text.h"
#include "classic/open_list.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"
#include "classic/search_loop.h"
#include "classic/son_derivation.h"
#include "classic/subgradient.h"

namespace {

constexpr int kSonIterations = 48;    // subgradient iterations per son
constexpr float kSonAlpha = 2.0f;     // step parameter of a son's run
constexpr float kNoBranchCost = 100000000.0f;  // reduced costs from here up never branch

// Keeps the son's bounding results, which the next son's run overwrites in GS.
void KeepBoundingResults(TBrenchStruct* son) {
  std::memcpy(son->RedCost, GS.RedCost, sizeof(float) * GS.RedCostDim);
  std::memcpy(son->Penalty, GS.Penalty, sizeof(float) * GS.PenaltyDim);
}

// The three progress lines, "\nUpper bound=%f", "\nfiglio->PartialValue=%f"
// and "\nLower bound=%f", written as one piece.
void PrintProgress(const TBrenchStruct* son) {
  char text[256];
  char* end = text;
  const auto put = [&end](const char* label, float value) {
    const std::size_t length = std::strlen(label);
    std::memcpy(end, label, length);
    end += length;
    end += FormatFixed6(value, end);
  };
  put("\nUpper bound=", ub);
  put("\nfiglio->PartialValue=", son->PartialValue);
  put("\nLower bound=", son->LowerBound);
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
}

// The three pruning tests, in order. Each is written as "not at most" so
// that a NaN on either side prunes.
bool IsPruned(const TBrenchStruct* son) {
  if (!(son->LowerBound <= ub)) return true;
  if (son->Level > GS.NumCol + 1) return true;
  return !(son->PartialValue <= ub);
}

// Files an open son. `*length` holds the list's length, which the search
// keeps as it goes rather than walking the list again after each insertion.
void FileOpenSon(TBrenchStruct** son, TBrenchStruct** tree, int* MaxLung, unsigned int* length) {
  Insert_best_first(son, tree);
  *length = *length + 1;
  if (static_cast<int>(*length) > *MaxLung) *MaxLung = static_cast<int>(*length);
}

// Offers the cover that the son's bounding run kept, with the son's columns
// decided to 1, to the incumbent. The run may have fixed columns to 0
// against that cover and then lost it (even to an evaluation that found no
// cover at all), so the son's bound no longer stands for it: it is kept
// here or nowhere.
void OfferRunCover(const TBrenchStruct* son, TIncumbent* best) {
  if (RunCover.Found == 0) return;
  const float cost = RunCover.Cost + son->PartialValue;
  if (!(cost < ub)) return;
  TakeRunCover(best, son, cost);
  ub = cost;
}

// getCol's rule over the father's free columns only. They are exactly its
// undecided columns (ColFixed 0), in any order: the smallest reduced cost
// below the ceiling wins, the lowest column among equals, 0 when none.
int BranchingColumn(const TBrenchStruct* padre) {
  int column = 0;
  float smallest = kNoBranchCost;
  for (int i = 0; i < padre->NumFreeCols; i++) {
    const int j = padre->FreeCols[i];
    const float value = padre->RedCost[j];
    if (value < smallest || (value == smallest && j < column)) {
      column = j;
      smallest = value;
    }
  }
  return column;
}

// The batch's method for the search loop: its nodes are TBrenchStruct, its
// open list the best-first list, its sons bounded by a short subgradient
// run from the father's multipliers and pruned against ub. It never stops
// early and never finds a filed node outdated. The list's length is kept as
// it goes rather than counted after each insertion.
struct ClassicMethod {
  using Node = TBrenchStruct;
  using Son = TBrenchStruct;

  TBrenchStruct** tree;
  TIncumbent* best;
  int* MaxLung;
  unsigned int length;
  int value = 0;  // the branch value of the son being made

  bool Stop() const { return false; }
  Node* TakeNext() {
    if (*tree == nullptr) return nullptr;
    TBrenchStruct* padre = nullptr;
    RootExtract(tree, &padre);
    length = length - 1;
    return padre;
  }
  bool Outdated(const Node*) const { return false; }
  int BranchColumn(const Node* padre) const { return BranchingColumn(padre); }
  Son* Derive(Node* padre, int column, int branch_value, TSonStatus* status) {
    value = branch_value;
    return DeriveSon(padre, column, branch_value, status);
  }
  // The son's run, from its father's multipliers; the cover it kept is
  // offered first. False when the run found the son's subproblem without a
  // cover: nothing is printed or counted for it.
  bool Bound(Node* padre, Son* son, TSonStatus) {
    int reached = 0;  // not used: a son's run proving its bound changes nothing here
    son->LowerBound =
        NodeSubGradientLoop(value, son, padre, kSonIterations, kSonAlpha, &reached) +
        son->PartialValue;
    OfferRunCover(son, best);
    if (Delete) return false;
    KeepBoundingResults(son);
    PrintProgress(son);
    nodicreati = nodicreati + 1;
    return true;
  }
  bool Pruned(const Son* son) const { return IsPruned(son); }
  void Leaf(Son* son) { Elabora_foglia(*tree, &son, best, &ub); }
  void File(Son* son) { FileOpenSon(&son, tree, MaxLung, &length); }
  void Drop(Son* son) { DeleteNode(&son); }
  void Free(Node* padre) { DeleteNode(&padre); }
};

}  // namespace

void Search(TBrenchStruct** tree, TIncumbent* best, TBrenchStruct** /*last*/, int* MaxLung) {
  ClassicMethod method{tree, best, MaxLung, Lunghezza_lista(*tree)};
  RunSearchLoop(&method);
}

int MakeSon(TBrenchStruct** tree, TBrenchStruct* padre, TIncumbent* best,
            TBrenchStruct** /*last*/, int* MaxLung, int DelCol) {
  ClassicMethod method{tree, best, MaxLung, Lunghezza_lista(*tree)};
  HandleSon(&method, padre, DelCol, 1);
  HandleSon(&method, padre, DelCol, 0);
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

// A leaf's own run has already offered a cover at least as cheap (its
// Lagrangian solution adds only columns of cost 0 or less to the leaf's
// columns), so this keeps nothing in the search as it runs; the path stays
// sound for any caller all the same.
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
