#pragma once

#include "classic/son_derivation.h"

// The branch-and-bound loop of the batch's search (classic/search.cpp), on
// the nodes of the global problem record. The solver mode does not run it:
// covsolve::Solve searches with the library's own loop (bnb/search.cpp),
// which takes the same steps. The loop holds the order of the steps; the
// method holds the rest (the node, how a son is made and bounded, which
// open node comes next, when to stop).
//
// A method provides:
//   Node                                   its node type
//   bool Stop()                            a limit or an interrupt holds
//   Node* TakeNext()                       the next open node, null when none
//   bool Outdated(const Node*)             pruned since it was filed
//   int BranchColumn(const Node*)          the column its sons decide
//   Son* Derive(Node*, int col, int value, TSonStatus*)
//   bool Bound(Node* father, Son*, TSonStatus)  false: the bounding settled the son
//   bool Pruned(const Son*)
//   void Leaf(Son*), void File(Son*), void Drop(Son*)   each takes the son
//   void Free(Node*)

// Makes, bounds and files one son of `father`.
template <class Method>
void HandleSon(Method* method, typename Method::Node* father, int column, int value) {
  TSonStatus status = TSonStatus::kOpen;
  typename Method::Son* son = method->Derive(father, column, value, &status);
  if (status == TSonStatus::kRejected || !method->Bound(father, son, status) ||
      method->Pruned(son)) {
    method->Drop(son);
  } else if (status == TSonStatus::kLeaf) {
    method->Leaf(son);
  } else {
    method->File(son);
  }
}

// Expands open nodes until none is left or the method stops: takes the next
// node, picks its branching column and makes its two sons, the column
// decided to 1 first, then to 0.
template <class Method>
void RunSearchLoop(Method* method) {
  while (!method->Stop()) {
    typename Method::Node* father = method->TakeNext();
    if (father == nullptr) return;
    if (!method->Outdated(father)) {
      const int column = method->BranchColumn(father);
      HandleSon(method, father, column, 1);
      HandleSon(method, father, column, 0);
    }
    method->Free(father);
  }
}
