/*
 * Recomputes a cover's rows and cost from the instance in GS and compares them with what the
 * caller claims. CheckCoverOfGS hands GS's column lists and costs as two lambdas to CheckAgainst,
 * which makes one pass over the columns, then one over the rows. The first fault found ends the
 * check.
 */
#include "classic/cover_check.h"

#include <string>
#include <vector>

#include "classic/problem_record.h"

namespace {

// The instance seen by the check: how many rows and columns, each column's
// cost and rows. `rows_of(column, &first, &count)` gives a column's rows.
template <typename ColumnRows, typename ColumnCost>
bool CheckAgainst(int num_rows, int num_instance_cols, ColumnRows rows_of, ColumnCost cost_of,
                  const int* cols, int num_cols, long long cost, std::string* fault) {
  std::vector<unsigned char> covered(static_cast<std::size_t>(num_rows), 0);
  long long total = 0;
  for (int i = 0; i < num_cols; i++) {
    const int col = cols[i];
    // Must come before cost_of and rows_of, which index GS's arrays with col unchecked.
    if (col < 0 || col >= num_instance_cols) {
      *fault = "column " + std::to_string(col + 1) + " is not a column of the instance (1 ... " +
               std::to_string(num_instance_cols) + ")";
      return false;
    }
    // Comparing neighbours is enough to rule out repeats, so no cost is added twice: 3, 7, 7 stops
    // at the second 7.
    if (i > 0 && col <= cols[i - 1]) {
      *fault = "the columns are not ascending without repeats (" + std::to_string(col + 1) +
               " after " + std::to_string(cols[i - 1] + 1) + ")";
      return false;
    }
    total += cost_of(col);
    const int* first = nullptr;
    int count = 0;
    rows_of(col, &first, &count);
    for (int k = 0; k < count; k++) covered[static_cast<std::size_t>(first[k])] = 1;
  }
  // An empty cover fails here at row 1 if the instance has rows.
  for (int r = 0; r < num_rows; r++) {
    if (covered[static_cast<std::size_t>(r)] == 0) {
      *fault = "row " + std::to_string(r + 1) + " is covered by no column of the cover";
      return false;
    }
  }
  if (total != cost) {
    *fault = "the columns cost " + std::to_string(total) + ", not " + std::to_string(cost) +
             " as the search says";
    return false;
  }
  return true;
}

}  // namespace

// Writes *fault only on failure; a pass leaves the caller's text as it was.
bool CheckCoverOfGS(const int* cols, int num_cols, long long cost, std::string* fault) {
  auto rows_of = [](int col, const int** first, int* count) {
    *first = GS.ColRows[col];
    *count = GS.ColNumOnes[col];
  };
  auto cost_of = [](int col) { return static_cast<long long>(GS.Cost[col]); };
  return CheckAgainst(GS.NumRow, GS.NumCol, rows_of, cost_of, cols, num_cols, cost, fault);
}
