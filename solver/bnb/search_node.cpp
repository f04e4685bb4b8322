/*
 * Allocates, fills and frees the search nodes that work on the global problem record GS. The root
 * starts with no column decided and no row covered; a son copies its father's decisions and row
 * state, while its free columns, row list, reduced costs and multipliers are left for the caller
 * to fill. A node shares no array with its father, so either can be freed first.
 */
#include "bnb/search_node.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "problem/memory.h"
#include "problem/problem_record.h"

// N may be below GS.NumCol: FreeCols is filled to its full length, but only its first N entries
// count. With five columns and N = 3, columns 0, 1 and 2 are free.
void Init_BrenchStruct(int N, TBrenchStruct** tree) {
  assert(N >= 0 && N <= GS.NumCol);
  TBrenchStruct* root = NewArray<TBrenchStruct>(1, "the root node");
  *tree = root;
  root->Level = 1;
  root->PartialValue = 0.0f;
  root->LowerBound = 0.0f;

  root->RedCost = NewArray<float>(GS.NumCol, "the reduced costs of a node");
  root->Combination = NewArray<int>(GS.NumCol, "the decided columns of a node");
  root->FreeCols = NewArray<int>(GS.NumCol, "the free columns of a node");
  root->ColFixed = NewArray<int>(GS.NumCol, "the decided flags of a node");
  root->ColValue = NewArray<int>(GS.NumCol, "the column values of a node");
  root->RowCandidates = NewArray<int>(GS.NumRow, "the row candidates of a node");
  root->Penalty = NewArray<float>(GS.NumRow, "the multipliers of a node");
  root->Rows = NewArray<int>(GS.NumRow, "the rows of a node");
  root->RowCovered = NewArray<int>(GS.NumRow, "the covered rows of a node");

  root->NumCombination = 0;
  root->NumFreeCols = N;
  root->NumRows = GS.NumRow;
  root->RowCoveredDim = GS.NumRow;
  root->NumRowCovered = 0;
  std::memcpy(root->RowCandidates, GS.RowNumOnes, sizeof(int) * GS.NumRow);
  for (int c = 0; c < GS.NumCol; c++) {
    root->FreeCols[c] = c;
    root->ColFixed[c] = 0;
  }
  for (int r = 0; r < GS.NumRow; r++) {
    root->Rows[r] = r;
    root->RowCovered[r] = 0;
  }
  root->next = nullptr;
}

// Writes the value `node` for column coldel into ColValue only: ColFixed, Combination and
// NumCombination are still the father's on return.
TBrenchStruct* AllocSon(TBrenchStruct* padre, int node, int coldel) {
  assert(coldel >= 0 && coldel < GS.NumCol);
  TBrenchStruct* son = NewArray<TBrenchStruct>(1, "a search node");
  son->Level = padre->Level + 1;
  son->PartialValue = 0.0f;
  son->LowerBound = 0.0f;
  son->next = nullptr;

  son->RedCost = NewArray<float>(GS.NumCol, "the reduced costs of a node");
  son->FreeCols = NewArray<int>(GS.NumCol, "the free columns of a node");
  son->NumFreeCols = 0;
  son->Combination = NewArray<int>(GS.NumCol, "the decided columns of a node");
  std::memcpy(son->Combination, padre->Combination, sizeof(int) * padre->NumCombination);
  son->NumCombination = padre->NumCombination;
  son->ColFixed = NewCopy(padre->ColFixed, GS.NumCol, "the decided flags of a node");
  son->ColValue = NewCopy(padre->ColValue, GS.NumCol, "the column values of a node");
  son->ColValue[coldel] = node;

  // Has room for the father's rows and no more, and its entries are not copied although NumRows is
  // already set: fill it before reading it.
  son->Rows = NewArray<int>(padre->NumRows, "the rows of a node");
  son->NumRows = padre->NumRows;
  son->RowCovered = NewCopy(padre->RowCovered, GS.NumRow, "the covered rows of a node");
  son->RowCoveredDim = GS.NumRow;
  son->NumRowCovered = padre->NumRowCovered;
  son->RowCandidates = NewCopy(padre->RowCandidates, GS.NumRow, "the row candidates of a node");
  son->Penalty = NewArray<float>(GS.PenaltyDim, "the multipliers of a node");
  return son;
}

// Frees this one node, not those linked through next. *node must not be null, and it still holds
// the old address afterwards.
void DeleteNode(TBrenchStruct** node) {
  TBrenchStruct* doomed = *node;
  std::free(doomed->RedCost);
  std::free(doomed->Combination);
  std::free(doomed->FreeCols);
  std::free(doomed->RowCandidates);
  std::free(doomed->ColFixed);
  std::free(doomed->ColValue);
  std::free(doomed->Penalty);
  std::free(doomed->Rows);
  std::free(doomed->RowCovered);
  std::free(doomed);
}
