#include "problem/reduction.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

enum ColumnState : unsigned char { kFree = 0, kTaken = 1, kDropped = 2 };

// The working state of a reduction: which columns are free, taken or
// dropped, which rows are still to cover, and how many live entries each
// row and column has left.
struct Reduction {
  const TSparseInstance& in;
  std::vector<unsigned char> col_state;
  std::vector<unsigned char> row_alive;
  std::vector<int> row_free;   // free columns of a live row
  std::vector<int> col_rows;   // live rows of a free column
  std::vector<int> stamp;      // per column, scratch marks
  int stamp_now = 0;
  bool changed = false;

  explicit Reduction(const TSparseInstance& instance)
      : in(instance),
        col_state(instance.NumCol, kFree),
        row_alive(instance.NumRow, 1),
        row_free(instance.NumRow, 0),
        col_rows(instance.NumCol, 0),
        stamp(instance.NumCol, 0) {
    for (int r = 0; r < in.NumRow; r++) row_free[r] = static_cast<int>(in.RowStart[r + 1] - in.RowStart[r]);
    for (int c = 0; c < in.NumCol; c++) col_rows[c] = static_cast<int>(in.ColStart[c + 1] - in.ColStart[c]);
  }

  void KillRow(int row) {
    row_alive[row] = 0;
    for (std::size_t k = in.RowStart[row]; k < in.RowStart[row + 1]; k++) {
      const int col = in.RowCol[k];
      if (col_state[col] == kFree) col_rows[col]--;
    }
    changed = true;
  }
  void Take(int col) {
    col_state[col] = kTaken;
    for (std::size_t k = in.ColStart[col]; k < in.ColStart[col + 1]; k++) {
      const int row = in.ColRow[k];
      if (row_alive[row]) row_free[row]--;
    }
    for (std::size_t k = in.ColStart[col]; k < in.ColStart[col + 1]; k++) {
      const int row = in.ColRow[k];
      if (row_alive[row]) KillRow(row);
    }
    changed = true;
  }
  void Drop(int col) {
    col_state[col] = kDropped;
    for (std::size_t k = in.ColStart[col]; k < in.ColStart[col + 1]; k++) {
      const int row = in.ColRow[k];
      if (row_alive[row]) row_free[row]--;
    }
    changed = true;
  }
};

void TakeFreeColumns(Reduction* r) {
  for (int c = 0; c < r->in.NumCol; c++) {
    const long long cost = r->in.Cost[c];
    if (cost < 0 || (cost == 0 && r->col_rows[c] > 0)) r->Take(c);
  }
}

// Returns the row that lost its last column, or -1.
int TakeSingletonsAndDropEmpty(Reduction* r) {
  for (int row = 0; row < r->in.NumRow; row++) {
    if (!r->row_alive[row]) continue;
    if (r->row_free[row] == 0) return row;
    if (r->row_free[row] != 1) continue;
    for (std::size_t k = r->in.RowStart[row]; k < r->in.RowStart[row + 1]; k++) {
      const int col = r->in.RowCol[k];
      if (r->col_state[col] == kFree) {
        r->Take(col);
        break;
      }
    }
  }
  for (int c = 0; c < r->in.NumCol; c++) {
    if (r->col_state[c] == kFree && r->col_rows[c] == 0) r->Drop(c);
  }
  return -1;
}

// A live row whose free columns include all those of another live row is
// gone. Rows are taken shortest first; each is compared with the rows of
// its free column that has the fewest rows, which every row containing it
// must share.
void DropDominatedRows(Reduction* r) {
  const TSparseInstance& in = r->in;
  std::vector<int> order;
  for (int row = 0; row < in.NumRow; row++) {
    if (r->row_alive[row]) order.push_back(row);
  }
  std::stable_sort(order.begin(), order.end(),
                   [r](int a, int b) { return r->row_free[a] < r->row_free[b]; });
  std::vector<int> position(in.NumRow, 0);
  for (std::size_t t = 0; t < order.size(); t++) position[order[t]] = static_cast<int>(t);
  for (int row : order) {
    if (!r->row_alive[row]) continue;
    const int length = r->row_free[row];
    int pivot = -1;
    r->stamp_now++;
    for (std::size_t k = in.RowStart[row]; k < in.RowStart[row + 1]; k++) {
      const int col = in.RowCol[k];
      if (r->col_state[col] != kFree) continue;
      r->stamp[col] = r->stamp_now;
      if (pivot < 0 || r->col_rows[col] < r->col_rows[pivot]) pivot = col;
    }
    if (pivot < 0) continue;
    for (std::size_t k = in.ColStart[pivot]; k < in.ColStart[pivot + 1]; k++) {
      const int other = in.ColRow[k];
      if (other == row || !r->row_alive[other] || r->row_free[other] < length) continue;
      // Equal sets: only the later row in the order goes.
      if (r->row_free[other] == length && position[other] < position[row]) continue;
      int shared = 0;
      for (std::size_t t = in.RowStart[other]; t < in.RowStart[other + 1]; t++) {
        const int col = in.RowCol[t];
        if (r->col_state[col] == kFree && r->stamp[col] == r->stamp_now) shared++;
      }
      if (shared == length) r->KillRow(other);
    }
  }
}

// The two cheapest free columns of a live row.
struct Cheapest {
  long long first = LLONG_MAX;
  int first_col = -1;
  long long second = LLONG_MAX;
  int second_col = -1;
};

Cheapest CheapestOf(const Reduction& r, int row) {
  Cheapest c;
  for (std::size_t k = r.in.RowStart[row]; k < r.in.RowStart[row + 1]; k++) {
    const int col = r.in.RowCol[k];
    if (r.col_state[col] != kFree) continue;
    const long long cost = r.in.Cost[col];
    if (cost < c.first) {
      c.second = c.first;
      c.second_col = c.first_col;
      c.first = cost;
      c.first_col = col;
    } else if (cost < c.second) {
      c.second = cost;
      c.second_col = col;
    }
  }
  return c;
}

// A free column that costs at least the cheapest other columns of its live
// rows together is dropped, one at a time, dearest first.
void DropDominatedColumns(Reduction* r) {
  const TSparseInstance& in = r->in;
  std::vector<Cheapest> cheapest(in.NumRow);
  for (int row = 0; row < in.NumRow; row++) {
    if (r->row_alive[row]) cheapest[row] = CheapestOf(*r, row);
  }
  std::vector<int> order;
  for (int c = 0; c < in.NumCol; c++) {
    if (r->col_state[c] == kFree) order.push_back(c);
  }
  std::stable_sort(order.begin(), order.end(), [&in](int a, int b) { return in.Cost[a] > in.Cost[b]; });
  for (int col : order) {
    long long others = 0;
    bool replaceable = true;
    for (std::size_t k = in.ColStart[col]; k < in.ColStart[col + 1] && replaceable; k++) {
      const int row = in.ColRow[k];
      if (!r->row_alive[row]) continue;
      const Cheapest& c = cheapest[row];
      const long long best = c.first_col == col ? c.second : c.first;
      if (best == LLONG_MAX) replaceable = false;
      else others += best;
      if (others > in.Cost[col]) replaceable = false;
    }
    if (!replaceable) continue;
    r->Drop(col);
    for (std::size_t k = in.ColStart[col]; k < in.ColStart[col + 1]; k++) {
      const int row = in.ColRow[k];
      if (!r->row_alive[row]) continue;
      if (cheapest[row].first_col == col || cheapest[row].second_col == col) {
        cheapest[row] = CheapestOf(*r, row);
      }
    }
  }
}

// Numbers the live rows and free columns afresh and builds their lists.
bool BuildCore(const Reduction& r, TReducedInstance* reduced) {
  const TSparseInstance& in = r.in;
  std::vector<int> row_number(in.NumRow, -1);
  int rows = 0;
  for (int row = 0; row < in.NumRow; row++) {
    if (r.row_alive[row]) row_number[row] = rows++;
  }
  std::vector<int> cols;
  for (int c = 0; c < in.NumCol; c++) {
    if (r.col_state[c] == kFree && r.col_rows[c] > 0) cols.push_back(c);
  }
  std::vector<long long> costs;
  std::vector<std::size_t> row_start(static_cast<std::size_t>(rows) + 1, 0);
  for (std::size_t j = 0; j < cols.size(); j++) {
    costs.push_back(in.Cost[cols[j]]);
    for (std::size_t k = in.ColStart[cols[j]]; k < in.ColStart[cols[j] + 1]; k++) {
      const int row = row_number[in.ColRow[k]];
      if (row >= 0) row_start[row + 1]++;
    }
  }
  for (int row = 0; row < rows; row++) row_start[row + 1] += row_start[row];
  std::vector<int> row_cols(row_start[rows]);
  std::vector<std::size_t> fill(row_start.begin(), row_start.end() - 1);
  for (std::size_t j = 0; j < cols.size(); j++) {
    for (std::size_t k = in.ColStart[cols[j]]; k < in.ColStart[cols[j] + 1]; k++) {
      const int row = row_number[in.ColRow[k]];
      if (row >= 0) row_cols[fill[row]++] = static_cast<int>(j);
    }
  }
  if (!BuildSparseInstance(rows, static_cast<int>(cols.size()), costs.data(), row_start.data(),
                           row_cols.data(), &reduced->Core)) {
    return false;
  }
  reduced->CoreCol = static_cast<int*>(std::malloc(sizeof(int) * (cols.size() + 1)));
  reduced->TakenCols = static_cast<int*>(std::malloc(sizeof(int) * (static_cast<std::size_t>(in.NumCol) + 1)));
  if (reduced->CoreCol == nullptr || reduced->TakenCols == nullptr) return false;
  std::copy(cols.begin(), cols.end(), reduced->CoreCol);
  for (int c = 0; c < in.NumCol; c++) {
    if (r.col_state[c] != kTaken) continue;
    reduced->TakenCols[reduced->NumTakenCols++] = c;
    reduced->TakenCost += in.Cost[c];
  }
  return true;
}

}  // namespace

bool ReduceInstance(const TSparseInstance& instance, TReducedInstance* reduced) {
  *reduced = TReducedInstance{};
  reduced->UncoverableRow = -1;
  try {
    Reduction r(instance);
    for (int row = 0; row < instance.NumRow; row++) {
      if (r.row_free[row] == 0) {
        reduced->UncoverableRow = row;
        return true;
      }
    }
    TakeFreeColumns(&r);
    r.changed = true;
    for (int round = 0; r.changed && round < 50; round++) {
      r.changed = false;
      const int empty = TakeSingletonsAndDropEmpty(&r);
      if (empty >= 0) {  // cannot happen: a column is dropped only when others cover its rows
        reduced->UncoverableRow = empty;
        return true;
      }
      DropDominatedRows(&r);
      DropDominatedColumns(&r);
    }
    TakeSingletonsAndDropEmpty(&r);
    if (!BuildCore(r, reduced)) {
      FreeReducedInstance(reduced);
      return false;
    }
  } catch (const std::bad_alloc&) {
    FreeReducedInstance(reduced);
    return false;
  }
  return true;
}

void FreeReducedInstance(TReducedInstance* reduced) {
  FreeSparseInstance(&reduced->Core);
  std::free(reduced->CoreCol);
  std::free(reduced->TakenCols);
  *reduced = TReducedInstance{};
  reduced->UncoverableRow = -1;
}
