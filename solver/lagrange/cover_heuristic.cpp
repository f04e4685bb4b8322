#include "lagrange/cover_heuristic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace covsolve::internal {
namespace {

// A column's score: its cost less the multipliers of the rows it would
// newly cover (`gain`), per such row when that is positive, times their
// number when not; the smallest is taken first.
double Score(double gain, int rows) {
  if (rows == 0) return HUGE_VAL;
  return gain > 0.0 ? gain / rows : gain * rows;
}

// Whether a column filed with `key_a` comes out before one with `key_b`:
// the smaller score first, the lower column on ties. Without branches
// (bitwise, not logical, operators), since which of two columns comes
// first follows no pattern to predict.
bool Precedes(double key_a, int col_a, double key_b, int col_b) {
  return (key_a < key_b) | ((key_a == key_b) & (col_a < col_b));
}

// A binary heap of columns keyed by score. A column is filed at most once
// at a time, so (score, column) orders the filed columns strictly, and
// they come out in the same order however the heap is laid out.
struct Heap {
  int* column;
  double* key;
  int size;

  bool Before(int a, int b) const { return Precedes(key[a], column[a], key[b], column[b]); }
  void Put(int at, int col, double score) {
    column[at] = col;
    key[at] = score;
  }
  // Of the children of `at` below `end` (the first of which is), the one
  // that comes out first.
  int FirstChild(int at, int end) const {
    const int left = 2 * at + 1;
    return left + (left + 1 < end && Before(left + 1, left));
  }
  // Files `col` with `score` at the hole `at` or above it.
  void SiftUp(int at, int col, double score) {
    while (at > 0) {
      const int parent = (at - 1) / 2;
      if (!Precedes(score, col, key[parent], column[parent])) break;
      Put(at, column[parent], key[parent]);
      at = parent;
    }
    Put(at, col, score);
  }
  void Push(int col, double score) { SiftUp(size++, col, score); }
  // Orders the `size` columns put in place (Floyd's construction, in time
  // linear in their number).
  void Heapify() {
    for (int at = size / 2 - 1; at >= 0; at--) {
      const int col = column[at];
      const double score = key[at];
      int hole = at;
      while (2 * hole + 1 < size) {
        const int child = FirstChild(hole, size);
        if (!Precedes(key[child], column[child], score, col)) break;
        Put(hole, column[child], key[child]);
        hole = child;
      }
      Put(hole, col, score);
    }
  }
  // Takes the first column out: the hole it leaves goes down to a leaf
  // along the first children, one comparison a level, and the last column
  // fills it from there (it seldom rises far).
  void Pop() {
    const int last = --size;
    int hole = 0;
    while (2 * hole + 1 < last) {
      const int child = FirstChild(hole, last);
      Put(hole, column[child], key[child]);
      hole = child;
    }
    if (hole != last) SiftUp(hole, column[last], key[last]);
  }
};

}  // namespace

CoverWorkspace::CoverWorkspace(int rows, int cols)
    : cover(static_cast<std::size_t>(rows)),
      gain(static_cast<std::size_t>(cols)),
      uncovered(static_cast<std::size_t>(cols)),
      heap(static_cast<std::size_t>(cols)),
      heap_key(static_cast<std::size_t>(cols)),
      chosen(static_cast<std::size_t>(cols)),
      taken(static_cast<std::size_t>(cols)) {}

double GreedyCover(const DualProblem& problem, const double* u, const double* reduced_cost,
                   CoverWorkspace* workspace, int* num_chosen) {
  const int m = problem.num_rows;
  const int n = problem.num_cols;
  int* cover = workspace->cover.data();
  double* gain = workspace->gain.data();
  int* fresh = workspace->uncovered.data();
  int* chosen = workspace->chosen.data();
  unsigned char* taken = workspace->taken.data();
  std::memset(cover, 0, sizeof(int) * static_cast<std::size_t>(m));
  std::memset(taken, 0, static_cast<std::size_t>(n));
  Heap heap{workspace->heap.data(), workspace->heap_key.data(), 0};
  for (int j = 0; j < n; j++) {
    double value = 0.0;
    if (reduced_cost != nullptr) {
      value = reduced_cost[j];
    } else {
      value = problem.cost[j];
      for (std::size_t k = problem.col_start[j]; k < problem.col_start[j + 1]; k++) value -= u[problem.col_rows[k]];
    }
    gain[j] = value;
    fresh[j] = static_cast<int>(problem.col_start[j + 1] - problem.col_start[j]);
    if (fresh[j] > 0) heap.Put(heap.size++, j, Score(value, fresh[j]));
  }
  heap.Heapify();

  int uncovered = m;
  int count = 0;
  while (uncovered > 0 && heap.size > 0) {
    const int col = heap.column[0];
    const double filed = heap.key[0];
    heap.Pop();
    const double now = Score(gain[col], fresh[col]);
    if (now != filed) {  // its rows were covered since it was filed: file it anew
      if (fresh[col] > 0) heap.Push(col, now);
      continue;
    }
    taken[col] = 1;
    chosen[count++] = col;
    for (std::size_t k = problem.col_start[col]; k < problem.col_start[col + 1]; k++) {
      const int row = problem.col_rows[k];
      if (cover[row]++ > 0) continue;
      uncovered--;
      for (std::size_t t = problem.row_start[row]; t < problem.row_start[row + 1]; t++) {
        const int other = problem.row_cols[t];
        fresh[other]--;
        gain[other] += u[row];
      }
    }
  }

  workspace->order.assign(chosen, chosen + count);
  // Dearest first, drop every column whose rows the others all cover.
  std::sort(chosen, chosen + count, [&problem](int a, int b) {
    return problem.cost[a] > problem.cost[b] || (problem.cost[a] == problem.cost[b] && a < b);
  });
  int kept = 0;
  double cost = 0.0;
  for (int t = 0; t < count; t++) {
    const int col = chosen[t];
    bool redundant = true;
    for (std::size_t k = problem.col_start[col]; k < problem.col_start[col + 1] && redundant; k++) {
      redundant = cover[problem.col_rows[k]] >= 2;
    }
    if (redundant) {
      for (std::size_t k = problem.col_start[col]; k < problem.col_start[col + 1]; k++) cover[problem.col_rows[k]]--;
      taken[col] = 0;
      continue;
    }
    chosen[kept++] = col;
    cost += problem.cost[col];
  }
  *num_chosen = kept;
  return uncovered == 0 ? cost : HUGE_VAL;
}

}  // namespace covsolve::internal
