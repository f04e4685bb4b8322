#include "lagrange/cover_heuristic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "classic/memory.h"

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

bool InitCoverWorkspace(TCoverWorkspace* workspace, int rows, int cols) {
  *workspace = TCoverWorkspace{};
  workspace->Cover = TryNewArray<int>(rows);
  workspace->Gain = TryNewArray<double>(cols);
  workspace->Uncovered = TryNewArray<int>(cols);
  workspace->Heap = TryNewArray<int>(cols);
  workspace->HeapKey = TryNewArray<double>(cols);
  workspace->Chosen = TryNewArray<int>(cols);
  workspace->Taken = TryNewArray<unsigned char>(cols);
  const bool ok = workspace->Cover && workspace->Gain && workspace->Uncovered && workspace->Heap &&
                  workspace->HeapKey && workspace->Chosen && workspace->Taken;
  if (!ok) FreeCoverWorkspace(workspace);
  return ok;
}

void FreeCoverWorkspace(TCoverWorkspace* workspace) {
  std::free(workspace->Cover);
  std::free(workspace->Gain);
  std::free(workspace->Uncovered);
  std::free(workspace->Heap);
  std::free(workspace->HeapKey);
  std::free(workspace->Chosen);
  std::free(workspace->Taken);
  *workspace = TCoverWorkspace{};
}

double GreedyCover(const TDualProblem& problem, const double* u, const double* reduced_cost,
                   TCoverWorkspace* workspace,
                   int* num_chosen) {
  const int m = problem.NumRow;
  const int n = problem.NumCol;
  int* cover = workspace->Cover;
  double* gain = workspace->Gain;
  int* fresh = workspace->Uncovered;
  int* chosen = workspace->Chosen;
  unsigned char* taken = workspace->Taken;
  std::memset(cover, 0, sizeof(int) * static_cast<std::size_t>(m));
  std::memset(taken, 0, static_cast<std::size_t>(n));
  Heap heap{workspace->Heap, workspace->HeapKey, 0};
  for (int j = 0; j < n; j++) {
    double value = 0.0;
    if (reduced_cost != nullptr) {
      value = reduced_cost[j];
    } else {
      value = problem.Cost[j];
      for (std::size_t k = problem.ColStart[j]; k < problem.ColStart[j + 1]; k++) value -= u[problem.ColRow[k]];
    }
    gain[j] = value;
    fresh[j] = static_cast<int>(problem.ColStart[j + 1] - problem.ColStart[j]);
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
    for (std::size_t k = problem.ColStart[col]; k < problem.ColStart[col + 1]; k++) {
      const int row = problem.ColRow[k];
      if (cover[row]++ > 0) continue;
      uncovered--;
      for (std::size_t t = problem.RowStart[row]; t < problem.RowStart[row + 1]; t++) {
        const int other = problem.RowCol[t];
        fresh[other]--;
        gain[other] += u[row];
      }
    }
  }

  // Dearest first, drop every column whose rows the others all cover.
  std::sort(chosen, chosen + count, [&problem](int a, int b) {
    return problem.Cost[a] > problem.Cost[b] || (problem.Cost[a] == problem.Cost[b] && a < b);
  });
  int kept = 0;
  double cost = 0.0;
  for (int t = 0; t < count; t++) {
    const int col = chosen[t];
    bool redundant = true;
    for (std::size_t k = problem.ColStart[col]; k < problem.ColStart[col + 1] && redundant; k++) {
      redundant = cover[problem.ColRow[k]] >= 2;
    }
    if (redundant) {
      for (std::size_t k = problem.ColStart[col]; k < problem.ColStart[col + 1]; k++) cover[problem.ColRow[k]]--;
      taken[col] = 0;
      continue;
    }
    chosen[kept++] = col;
    cost += problem.Cost[col];
  }
  *num_chosen = kept;
  return uncovered == 0 ? cost : HUGE_VAL;
}
