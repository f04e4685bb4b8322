/*
 * Holds the less frequent index-list operations: error reports, removal by value, conversion
 * between flag arrays and position lists, and console dumps.
 */
#include "classic/index_list.h"

#include <cassert>
#include <cstdio>

#include "classic/console.h"
#include "classic/memory.h"

void ReportRemovalFromEmptyList() {
  std::printf("Errore in array list negative index");
  WaitForKey();
}

void ReportInsertionIntoFullList() {
  std::printf("Errore in array list out of memory");
  WaitForKey();
}

// Stops at the first match, so repeats stay: removing 7 from 4, 7, 9, 7 moves the last 7 into the
// hole and leaves 4, 7, 9.
int DeleteElementEqual(int* Array, int* Dim, int value) {
  for (int i = 0; i < *Dim; i++) {
    if (Array[i] == value) {
      DeleteElement(Array, Dim, i);
      return 1;
    }
  }
  return -1;
}

int* ConvSol(int* a, int Dim, int* dimret) {
  // Room for `Dim` positions, since every entry may be flagged.
  int* list = NewArray<int>(Dim, "a list of flagged positions");
  int count = 0;
  for (int i = 0; i < Dim; i++) {
    if (a[i] == 1) list[count++] = i;
  }
  *dimret = count;
  return list;
}

void List2Arr(int* arr, int* list, int DimList) {
  for (int i = 0; i < DimList; i++) {
    // The length of `arr` is unknown here; the caller ensures that it exceeds every listed
    // position.
    assert(list[i] >= 0);
    arr[list[i]] = 1;
  }
}

void PrintArray(int* Array, int Dim) {
  std::printf("\n");
  for (int i = 0; i < Dim; i++) std::printf("%d\t", Array[i]);
}

void PrintArray2(float* Array, int Dim) {
  for (int i = 0; i < Dim; i++) std::printf("%f\t", static_cast<double>(Array[i]));
}

void PrintArr(int* p, int size) {
  for (int i = 0; i < size; i++) std::printf("%d\t", p[i]);
}

void PrintDArr(float* p, int size) {
  for (int i = 0; i < size; i++) std::printf("%f\t", static_cast<double>(p[i]));
}
