#pragma once

#include <cassert>

// Bounded index lists: an int array that its owner allocates once, a count
// kept beside it, and a capacity that the caller passes at every insertion.
// Order is not kept: a removal moves the last element into the hole, so both
// changes are constant-time. A caller that removes while scanning walks the
// list from the last position down, so the element moved into a hole has
// already been visited.

// The error reports of the two below, out of line: each prints its error
// and waits for a key.
void ReportRemovalFromEmptyList();
void ReportInsertionIntoFullList();

// Removes position `Index` (0 <= Index < *Dim). On an empty list prints an
// error, waits for a key and leaves the list as it is.
inline void DeleteElement(int* Array, int* Dim, int Index) {
  if (*Dim <= 0) {
    ReportRemovalFromEmptyList();
    return;
  }
  assert(Index >= 0 && Index < *Dim);
  Array[Index] = Array[*Dim - 1];
  *Dim = *Dim - 1;
}

// Appends `Element` when *Dim < Limit; otherwise prints an error, waits for
// a key, and the element is dropped.
inline void AddElement(int* Array, int* Dim, int Element, int Limit) {
  if (*Dim >= Limit) {
    ReportInsertionIntoFullList();
    return;
  }
  Array[*Dim] = Element;
  *Dim = *Dim + 1;
}

// Removes the first element equal to `value`: 1 when one was removed, -1
// when none equals it.
int DeleteElementEqual(int* Array, int* Dim, int value);

// Returns a new list (room `Dim`, owned by the caller) of the positions of
// `a` that hold exactly 1, ascending; their number goes to *dimret.
int* ConvSol(int* a, int Dim, int* dimret);

// Sets arr[e] = 1 for each of the first `DimList` elements e of `list`;
// other entries of `arr` keep their values.
void List2Arr(int* arr, int* list, int DimList);

// Console dumps, no line end after the last element.
void PrintArray(int* Array, int Dim);     // "\n", then "%d\t" each
void PrintArray2(float* Array, int Dim);  // "%f\t" each
void PrintArr(int* p, int size);          // "%d\t" each
void PrintDArr(float* p, int size);       // "%f\t" each
