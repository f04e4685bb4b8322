#include "classic/open_list.h"

#include <cassert>
#include <cstdio>

void RootExtract(TBrenchStruct** tree, TBrenchStruct** padre) {
  assert(*tree != nullptr);
  *padre = *tree;
  *tree = (*padre)->next;
  (*padre)->next = nullptr;
}

// The comparisons are written so that one with a NaN fails: a node whose
// bound is NaN walks on to the tail, and no node stops in front of a NaN.
void Insert_best_first(TBrenchStruct** nodo, TBrenchStruct** tree) {
  TBrenchStruct* node = *nodo;
  TBrenchStruct* head = *tree;
  if (head == nullptr || node->LowerBound >= head->LowerBound) {
    node->next = head;
    *tree = node;
    return;
  }
  TBrenchStruct* cur = head;
  while (cur->next != nullptr) {
    TBrenchStruct* succ = cur->next;
    if (node->LowerBound < cur->LowerBound && node->LowerBound >= succ->LowerBound) {
      cur->next = node;
      node->next = succ;
      return;
    }
    cur = succ;
  }
  cur->next = node;  // the new tail; its own `next` is already null
}

void Insert_deep_first(TBrenchStruct** nodo, TBrenchStruct** tree) {
  (*nodo)->next = *tree;
  *tree = *nodo;
}

void Insert_breath_first(TBrenchStruct** nodo, TBrenchStruct** last) {
  assert(*last != nullptr);
  (*last)->next = *nodo;
  *last = *nodo;
}

unsigned int Lunghezza_lista(TBrenchStruct* tree) {
  unsigned int count = 0;
  for (TBrenchStruct* node = tree; node != nullptr; node = node->next) count++;
  return count;
}

void PrintList(TBrenchStruct* tree) {
  std::printf("\n");
  for (TBrenchStruct* node = tree; node != nullptr; node = node->next) {
    std::printf("%f\t", static_cast<double>(node->PartialValue));
  }
}
