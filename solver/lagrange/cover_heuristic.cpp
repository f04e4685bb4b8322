#include "lagrange/cover_heuristic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace covsolve {
namespace {

// A column's score: its cost less the multipliers of the rows it would
// newly cover (`gain`), per such row when that is positive, times their
// number when not; the smallest is taken first.
double Score(double gain, int rows) {
  if (rows == 0) return HUGE_VAL;
  return gain > 0.0 ? gain / rows : gain * rows;
}

// A binary heap of columns keyed by score, the lower column first on ties.
struct Heap {
  int* column;
  double* key;
  int size;

  bool Before(int a, int b) const {
    return key[a] < key[b] || (key[a] == key[b] && column[a] < column[b]);
  }
  void Swap(int a, int b) {
    std::swap(column[a], column[b]);
    std::swap(key[a], key[b]);
  }
  void Push(int col, double score) {
    int at = size++;
    column[at] = col;
    key[at] = score;
    while (at > 0 && Before(at, (at - 1) / 2)) {
      Swap(at, (at - 1) / 2);
      at = (at - 1) / 2;
    }
  }
  void Pop() {
    Swap(0, --size);
    int at = 0;
    for (;;) {
      int smallest = at;
      const int left = 2 * at + 1;
      if (left < size && Before(left, smallest)) smallest = left;
      if (left + 1 < size && Before(left + 1, smallest)) smallest = left + 1;
      if (smallest == at) return;
      Swap(at, smallest);
      at = smallest;
    }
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
    if (fresh[j] > 0) heap.Push(j, Score(value, fresh[j]));
  }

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

}  // namespace covsolve
