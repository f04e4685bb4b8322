#include "problem/reduction.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace covsolve::internal {
namespace {

enum ColumnState : unsigned char { kFree = 0, kTaken = 1, kDropped = 2 };

// How often the dominated rows' pass asks whether to stop.
constexpr std::size_t kRowsBetweenStopChecks = 256;

// The working state of a reduction: which columns are free, taken or
// dropped, which rows are still to cover, and how many live entries each
// row and column has left.
struct Reduction {
  const CoverInstance& in;
  const LineLists& row_cols;
  const LineLists& col_rows_of;
  std::vector<unsigned char> col_state;
  std::vector<unsigned char> row_alive;
  std::vector<int> row_free;  // free columns of a live row
  std::vector<int> col_rows;  // live rows of a free column
  std::vector<int> stamp;     // per column, scratch marks
  int stamp_now = 0;
  bool changed = false;

  explicit Reduction(const CoverInstance& instance)
      : in(instance),
        row_cols(instance.matrix.rows),
        col_rows_of(instance.matrix.cols),
        col_state(static_cast<std::size_t>(instance.num_cols()), kFree),
        row_alive(static_cast<std::size_t>(instance.num_rows()), 1),
        row_free(static_cast<std::size_t>(instance.num_rows()), 0),
        col_rows(static_cast<std::size_t>(instance.num_cols()), 0),
        stamp(static_cast<std::size_t>(instance.num_cols()), 0) {
    for (int r = 0; r < in.num_rows(); r++) row_free[r] = static_cast<int>(row_cols.size(r));
    for (int c = 0; c < in.num_cols(); c++) col_rows[c] = static_cast<int>(col_rows_of.size(c));
  }

  void KillRow(int row) {
    row_alive[row] = 0;
    for (const int* col = row_cols.begin(row); col != row_cols.end(row); ++col) {
      if (col_state[*col] == kFree) col_rows[*col]--;
    }
    changed = true;
  }
  void Take(int col) {
    col_state[col] = kTaken;
    for (const int* row = col_rows_of.begin(col); row != col_rows_of.end(col); ++row) {
      if (row_alive[*row]) row_free[*row]--;
    }
    for (const int* row = col_rows_of.begin(col); row != col_rows_of.end(col); ++row) {
      if (row_alive[*row]) KillRow(*row);
    }
    changed = true;
  }
  void Drop(int col) {
    col_state[col] = kDropped;
    for (const int* row = col_rows_of.begin(col); row != col_rows_of.end(col); ++row) {
      if (row_alive[*row]) row_free[*row]--;
    }
    changed = true;
  }
};

void TakeFreeColumns(Reduction* r) {
  for (int c = 0; c < r->in.num_cols(); c++) {
    const long long cost = r->in.costs[c];
    if (cost < 0 || (cost == 0 && r->col_rows[c] > 0)) r->Take(c);
  }
}

// Returns the row that lost its last column, or -1.
int TakeSingletonsAndDropEmpty(Reduction* r) {
  for (int row = 0; row < r->in.num_rows(); row++) {
    if (!r->row_alive[row]) continue;
    if (r->row_free[row] == 0) return row;
    if (r->row_free[row] != 1) continue;
    for (const int* col = r->row_cols.begin(row); col != r->row_cols.end(row); ++col) {
      if (r->col_state[*col] == kFree) {
        r->Take(*col);
        break;
      }
    }
  }
  for (int c = 0; c < r->in.num_cols(); c++) {
    if (r->col_state[c] == kFree && r->col_rows[c] == 0) r->Drop(c);
  }
  return -1;
}

// A signature of a set of columns: bit (c mod 64) for each column c. A set
// holds another only if its signature holds the other's, so most pairs are
// told apart without looking at their columns.
using Signature = unsigned long long;

Signature SignatureOf(const Reduction& r, int row) {
  Signature signature = 0;
  for (const int* col = r.row_cols.begin(row); col != r.row_cols.end(row); ++col) {
    if (r.col_state[*col] == kFree) signature |= Signature{1} << (*col & 63);
  }
  return signature;
}

// A live row whose free columns include all those of another live row is
// gone. Rows are taken shortest first; each is compared with the rows of
// its free column that has the fewest rows, which every row containing it
// must share. The work is bounded by `row_work` per non-zero (a pair of rows
// weighed, or a column of one looked at, each count 1): on instances whose
// columns cover thousands of rows the pairs would grow with the square of
// the rows, and a dominated row that is kept only costs the search time.
void DropDominatedRows(Reduction* r, long long row_work, StopToken* stop) {
  const int num_rows = r->in.num_rows();
  std::vector<int> order;
  for (int row = 0; row < num_rows; row++) {
    if (r->row_alive[row]) order.push_back(row);
  }
  std::stable_sort(order.begin(), order.end(),
                   [r](int a, int b) { return r->row_free[a] < r->row_free[b]; });
  std::vector<int> position(static_cast<std::size_t>(num_rows), 0);
  std::vector<Signature> signature(static_cast<std::size_t>(num_rows), 0);
  for (std::size_t t = 0; t < order.size(); t++) {
    position[order[t]] = static_cast<int>(t);
    signature[order[t]] = SignatureOf(*r, order[t]);
  }
  long long work_left = row_work * static_cast<long long>(r->in.matrix.nonzeros() + 1);
  for (std::size_t t = 0; t < order.size() && work_left > 0; t++) {
    if (t % kRowsBetweenStopChecks == 0 && stop != nullptr && stop->Stopped()) return;
    const int row = order[t];
    if (!r->row_alive[row]) continue;
    const int length = r->row_free[row];
    int pivot = -1;
    r->stamp_now++;
    for (const int* col = r->row_cols.begin(row); col != r->row_cols.end(row); ++col) {
      if (r->col_state[*col] != kFree) continue;
      r->stamp[*col] = r->stamp_now;
      if (pivot < 0 || r->col_rows[*col] < r->col_rows[pivot]) pivot = *col;
    }
    if (pivot < 0) continue;
    work_left -= static_cast<long long>(r->row_cols.size(row) + r->col_rows_of.size(pivot));
    for (const int* other = r->col_rows_of.begin(pivot); other != r->col_rows_of.end(pivot);
         ++other) {
      if (*other == row || !r->row_alive[*other] || r->row_free[*other] < length) continue;
      // Equal sets: only the later row in the order goes.
      if (r->row_free[*other] == length && position[*other] < position[row]) continue;
      if ((signature[row] & ~signature[*other]) != 0) continue;
      work_left -= static_cast<long long>(r->row_cols.size(*other));
      int shared = 0;
      for (const int* col = r->row_cols.begin(*other); col != r->row_cols.end(*other); ++col) {
        if (r->col_state[*col] == kFree && r->stamp[*col] == r->stamp_now) shared++;
      }
      if (shared == length) r->KillRow(*other);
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
  for (const int* col = r.row_cols.begin(row); col != r.row_cols.end(row); ++col) {
    if (r.col_state[*col] != kFree) continue;
    const long long cost = r.in.costs[*col];
    if (cost < c.first) {
      c.second = c.first;
      c.second_col = c.first_col;
      c.first = cost;
      c.first_col = *col;
    } else if (cost < c.second) {
      c.second = cost;
      c.second_col = *col;
    }
  }
  return c;
}

// True when the cheapest other free columns of `col`'s live rows together
// cost no more than `col`.
bool Replaceable(const Reduction& r, const std::vector<Cheapest>& cheapest, int col) {
  long long others = 0;
  for (const int* row = r.col_rows_of.begin(col); row != r.col_rows_of.end(col); ++row) {
    if (!r.row_alive[*row]) continue;
    const Cheapest& c = cheapest[*row];
    const long long best = c.first_col == col ? c.second : c.first;
    if (best == LLONG_MAX) return false;
    others += best;
    if (others > r.in.costs[col]) return false;
  }
  return true;
}

// A free column that costs at least the cheapest other columns of its live
// rows together is dropped, one at a time, dearest first.
void DropDominatedColumns(Reduction* r) {
  const CoverInstance& in = r->in;
  std::vector<Cheapest> cheapest(static_cast<std::size_t>(in.num_rows()));
  for (int row = 0; row < in.num_rows(); row++) {
    if (r->row_alive[row]) cheapest[row] = CheapestOf(*r, row);
  }
  std::vector<int> order;
  for (int c = 0; c < in.num_cols(); c++) {
    if (r->col_state[c] == kFree) order.push_back(c);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&in](int a, int b) { return in.costs[a] > in.costs[b]; });
  for (int col : order) {
    if (!Replaceable(*r, cheapest, col)) continue;
    r->Drop(col);
    for (const int* row = r->col_rows_of.begin(col); row != r->col_rows_of.end(col); ++row) {
      if (!r->row_alive[*row]) continue;
      if (cheapest[*row].first_col == col || cheapest[*row].second_col == col) {
        cheapest[*row] = CheapestOf(*r, *row);
      }
    }
  }
}

// Numbers the live rows and free columns afresh and builds their lists.
void BuildCore(const Reduction& r, ReducedInstance* reduced) {
  const CoverInstance& in = r.in;
  std::vector<int> row_number(static_cast<std::size_t>(in.num_rows()), -1);
  int rows = 0;
  for (int row = 0; row < in.num_rows(); row++) {
    if (r.row_alive[row]) row_number[row] = rows++;
  }
  LineLists columns;
  columns.start.push_back(0);
  for (int c = 0; c < in.num_cols(); c++) {
    if (r.col_state[c] != kFree || r.col_rows[c] == 0) continue;
    reduced->core_col.push_back(InstanceCol(c));
    reduced->core.costs.push_back(in.costs[c]);
    for (const int* row = r.col_rows_of.begin(c); row != r.col_rows_of.end(c); ++row) {
      if (row_number[*row] >= 0) columns.entries.push_back(row_number[*row]);
    }
    columns.start.push_back(columns.entries.size());
  }
  reduced->core.matrix = MatrixFromColumns(rows, std::move(columns));
  for (int c = 0; c < in.num_cols(); c++) {
    if (r.col_state[c] != kTaken) continue;
    reduced->taken_cols.push_back(InstanceCol(c));
    reduced->taken_cost += in.costs[c];
  }
}

}  // namespace

std::vector<int> ReducedInstance::InstanceColumns(const std::vector<CoreCol>& core_cols) const {
  std::vector<int> columns;
  columns.reserve(core_cols.size() + taken_cols.size());
  for (CoreCol c : core_cols) columns.push_back(core_col[c].value());
  for (InstanceCol c : taken_cols) columns.push_back(c.value());
  std::sort(columns.begin(), columns.end());
  return columns;
}

ReducedInstance Reduce(const CoverInstance& instance, const Advanced& advanced, StopToken* stop) {
  ReducedInstance reduced;
  reduced.core.matrix = MatrixFromColumns(0, LineLists{{0}, {}});
  Reduction r(instance);
  for (int row = 0; row < instance.num_rows(); row++) {
    if (r.row_free[row] == 0) {
      reduced.uncoverable_row = row;
      return reduced;
    }
  }
  TakeFreeColumns(&r);
  r.changed = true;
  // Rules are applied in rounds until a round changes nothing, or
  // reduction_rounds have run (each round is linear in the non-zeros but
  // for the dominated rows; a few rounds settle every instance seen).
  for (int round = 0; r.changed && round < advanced.reduction_rounds; round++) {
    if (stop != nullptr && stop->Stopped()) {
      reduced.stopped = true;
      return reduced;
    }
    r.changed = false;
    const int empty = TakeSingletonsAndDropEmpty(&r);
    if (empty >= 0) {  // cannot happen: a column is dropped only when others cover its rows
      reduced.uncoverable_row = empty;
      return reduced;
    }
    DropDominatedRows(&r, advanced.reduction_row_work, stop);
    DropDominatedColumns(&r);
  }
  TakeSingletonsAndDropEmpty(&r);
  BuildCore(r, &reduced);
  return reduced;
}

}  // namespace covsolve::internal
