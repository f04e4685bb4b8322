#pragma once

#include "classic/search_node.h"

// The open list: the bounded nodes still to expand, singly linked through
// `next` and known by their head. Filled only through Insert_best_first and
// emptied only through RootExtract, it keeps the LowerBound values
// non-increasing from the head, the latest of equal values nearest the head.
// The list owns its nodes; an extracted node belongs to the caller.

// Takes the head off a non-empty list into *padre, with `next` cleared.
void RootExtract(TBrenchStruct** tree, TBrenchStruct** padre);

// Puts *nodo (with `next` null) just ahead of the first node, from the head,
// whose LowerBound is not above its own; at the tail when there is none.
void Insert_best_first(TBrenchStruct** nodo, TBrenchStruct** tree);

// Puts *nodo at the head (last in, first out).
void Insert_deep_first(TBrenchStruct** nodo, TBrenchStruct** tree);

// Links *nodo after *last, the tail of a non-empty list, and makes it the
// new tail. The head does not change.
void Insert_breath_first(TBrenchStruct** nodo, TBrenchStruct** last);

// Number of nodes from `tree` to the end of the list.
unsigned int Lunghezza_lista(TBrenchStruct* tree);

// Prints a line break, then each node's PartialValue followed by a tab.
void PrintList(TBrenchStruct* tree);
