/*
 * Builds and frees the nodes of the search tree, each as one heap block sized from the column and
 * row counts held in GS. The root and the sons share one allocator that only lays out the arrays;
 * the two makers then fill in what is known before bounding. Reduced costs and multipliers are
 * left unset here, so they must not be read before a bounding run's results are stored. The counts
 * in GS must stay the same while nodes live, because a son copies its father's arrays by the
 * current ones.
 */
#include "classic/search_node.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "classic/memory.h"
#include "classic/problem_record.h"

namespace {

// Makes a node whose nine arrays share one block with it, so that the
// search, which makes and frees a node for every son, allocates once per
// node: five arrays per column, three per row, and `penalty_room`
// multipliers. Every element is 4 bytes, so each array is aligned.
TBrenchStruct* NewNode(int penalty_room, const char* what) {
  static_assert(sizeof(float) == sizeof(int), "the node's arrays share one element size");
  static_assert(sizeof(TBrenchStruct) % alignof(int) == 0, "the arrays follow the node aligned");
  assert(GS.NumCol >= 0 && GS.NumRow >= 0 && penalty_room >= 0);
  const std::size_t cols = static_cast<std::size_t>(GS.NumCol);
  const std::size_t rows = static_cast<std::size_t>(GS.NumRow);
  // With 4 columns, 3 rows and room for 3 multipliers this is 20 + 9 + 3 = 32 elements. The takes
  // below must add up to the same total, or the last array runs past the block.
  const std::size_t elements = 5 * cols + 3 * rows + static_cast<std::size_t>(penalty_room);
  const std::size_t node_elements = sizeof(TBrenchStruct) / sizeof(int);
  TBrenchStruct* node =
      static_cast<TBrenchStruct*>(CheckedMalloc(node_elements + elements, sizeof(int), what));
  int* next = reinterpret_cast<int*>(node + 1);
  const auto take = [&next](std::size_t count) {
    int* array = next;
    next += count;
    return array;
  };
  node->RedCost = reinterpret_cast<float*>(take(cols));
  node->Combination = take(cols);
  node->FreeCols = take(cols);
  node->ColFixed = take(cols);
  node->ColValue = take(cols);
  node->RowCandidates = take(rows);
  node->Rows = take(rows);
  node->RowCovered = take(rows);
  node->Penalty = reinterpret_cast<float*>(take(static_cast<std::size_t>(penalty_room)));
  return node;
}

}  // namespace

void Init_BrenchStruct(int N, TBrenchStruct** tree) {
  assert(N >= 0 && N <= GS.NumCol);
  TBrenchStruct* root = NewNode(GS.NumRow, "the root node");
  *tree = root;
  root->Level = 1;
  root->PartialValue = 0.0f;
  root->LowerBound = 0.0f;

  root->NumCombination = 0;
  root->NumFreeCols = N;
  root->NumRows = GS.NumRow;
  root->RowCoveredDim = GS.NumRow;
  root->NumRowCovered = 0;
  // Starts each counter at the row's full number of covering columns; CanBeSolution lowers it as
  // columns are decided to 0.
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

TBrenchStruct* AllocSon(TBrenchStruct* padre, int node, int coldel) {
  assert(coldel >= 0 && coldel < GS.NumCol);
  TBrenchStruct* son = NewNode(GS.PenaltyDim, "a search node");
  son->Level = padre->Level + 1;
  son->PartialValue = 0.0f;
  son->LowerBound = 0.0f;
  son->next = nullptr;

  const std::size_t cols = static_cast<std::size_t>(GS.NumCol);
  const std::size_t rows = static_cast<std::size_t>(GS.NumRow);
  son->NumFreeCols = 0;
  std::memcpy(son->Combination, padre->Combination, sizeof(int) * padre->NumCombination);
  son->NumCombination = padre->NumCombination;
  std::memcpy(son->ColFixed, padre->ColFixed, sizeof(int) * cols);
  std::memcpy(son->ColValue, padre->ColValue, sizeof(int) * cols);
  // Only the value is recorded: the column stays out of Combination, with ColFixed 0, until
  // generateCols decides it.
  son->ColValue[coldel] = node;

  son->NumRows = padre->NumRows;
  std::memcpy(son->RowCovered, padre->RowCovered, sizeof(int) * rows);
  son->RowCoveredDim = GS.NumRow;
  son->NumRowCovered = padre->NumRowCovered;
  // The son needs its own counters, since CanBeSolution lowers them in place and the father's must
  // still serve the other son.
  std::memcpy(son->RowCandidates, padre->RowCandidates, sizeof(int) * rows);
  return son;
}

void DeleteNode(TBrenchStruct** node) { std::free(*node); }
