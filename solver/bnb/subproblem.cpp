/*
 * Turns the decisions that lead to a node into a smaller covering problem with consecutive
 * numbering, then undoes them. Decide keeps the decision marks, the cover counts and the list of
 * touched columns in step; Apply feeds it, Build reads the result to lay out the sparse lists, and
 * Clear walks the touched columns back. The buffers are reused, so a node not cleared would leak
 * its decisions into the next.
 */
#include "bnb/subproblem.h"

#include <algorithm>

namespace covsolve::internal {

// Holds pointers into this subproblem's arrays, so a view goes stale once Build refills them.
DualProblem Subproblem::View() const {
  DualProblem problem{};
  problem.num_rows = num_rows();
  problem.num_cols = num_cols();
  problem.cost = cost.data();
  problem.col_start = cols.start.data();
  problem.col_rows = cols.entries.data();
  problem.row_start = rows.start.data();
  problem.row_cols = rows.entries.data();
  problem.fixed_cost = fixed_cost;
  problem.longest_column = longest;
  return problem;
}

NodeState::NodeState(const CoverInstance& core,
                     const IndexedVector<CoreCol, unsigned char>& dropped)
    : core_(core),
      dropped_(dropped),
      decision_(static_cast<std::size_t>(core.num_cols()), ColumnDecision::kFree),
      covered_(static_cast<std::size_t>(core.num_rows()), 0),
      sub_col_(static_cast<std::size_t>(core.num_cols())),
      sub_row_(static_cast<std::size_t>(core.num_rows())) {
  for (CoreCol c : decision_.keys()) undropped_.push_back(c);
}

// Expects a column still undecided: one taken twice would add to its rows' counts twice, while
// Clear would subtract only once.
void NodeState::Decide(CoreCol col, bool taken) {
  decision_[col] = taken ? ColumnDecision::kTaken : ColumnDecision::kLeftOut;
  touched_.push_back(col);
  if (!taken) return;
  const LineLists& rows = core_.matrix.cols;
  for (const int* row = rows.begin(col.value()); row != rows.end(col.value()); ++row) {
    covered_[CoreRow(*row)]++;
  }
}

bool NodeState::Apply(const DecisionBlock* path, const std::vector<Decision>& own) {
  for (const DecisionBlock* block = path; block != nullptr; block = block->parent.get()) {
    for (const Decision& decision : block->decisions) Decide(decision.col(), decision.taken);
  }
  for (const Decision& decision : own) {
    Decide(decision.col(), decision.taken);
    decided_.push_back(decision);
  }
  // Each row's free columns, counted over the free columns (deep in the
  // tree most are decided or dropped). A column taken for a row below
  // covers every row it is in, so the counts of the rows still uncovered
  // stay true.
  undropped_.erase(std::remove_if(undropped_.begin(), undropped_.end(),
                                  [this](CoreCol c) { return dropped_[c] != 0; }),
                   undropped_.end());
  const LineLists& col_rows = core_.matrix.cols;
  free_count_.assign(static_cast<std::size_t>(core_.num_rows()), 0);
  for (CoreCol c : undropped_) {
    if (!IsFree(c)) continue;
    for (const int* row = col_rows.begin(c.value()); row != col_rows.end(c.value()); ++row) {
      free_count_[CoreRow(*row)]++;
    }
  }
  const LineLists& row_cols = core_.matrix.rows;
  for (CoreRow r : covered_.keys()) {
    if (covered_[r] > 0) continue;
    // The decisions applied so far stay in place on this return, so Clear is still due.
    if (free_count_[r] == 0) return false;
    if (free_count_[r] > 1) continue;
    // An uncovered row's only free column cannot have been taken since the count, so the scan
    // stops at it without an end test.
    const int* col = row_cols.begin(r.value());
    while (!IsFree(CoreCol(*col))) ++col;
    const CoreCol last(*col);
    Decide(last, true);
    decided_.push_back({last, true});
  }
  return true;
}

void NodeState::Build() {
  Subproblem& sub = sub_;
  // Must precede clearing col_id, which lists the entries the last Build set; resetting just those
  // spares a pass over the whole core.
  for (CoreCol c : sub.col_id) sub_col_[c] = SubCol();
  sub.row_id.clear();
  sub.col_id.clear();
  sub.cost.clear();
  sub.fixed_cost = 0.0;
  for (CoreCol c : touched_) {
    if (decision_[c] == ColumnDecision::kTaken) {
      sub.fixed_cost += static_cast<double>(core_.costs[c.value()]);
    }
  }
  for (CoreRow r : covered_.keys()) {
    sub_row_[r] = SubRow();
    if (covered_[r] == 0) {
      sub_row_[r] = SubRow(sub.row_id.count());
      sub.row_id.push_back(r);
    }
  }
  sub.cols.start.assign(1, 0);
  sub.longest = 0;
  const LineLists& col_rows = core_.matrix.cols;
  // Room for every row of the free columns; each column's rows are then
  // filtered without a branch, since whether a row is still uncovered
  // follows no pattern to predict.
  std::size_t room = 0;
  for (CoreCol c : undropped_) {
    if (IsFree(c)) room += col_rows.size(c.value());
  }
  sub.cols.entries.resize(room);
  int* const entries = sub.cols.entries.data();
  std::size_t filled = 0;
  for (CoreCol c : undropped_) {
    if (!IsFree(c)) continue;
    const std::size_t before = filled;
    for (const int* row = col_rows.begin(c.value()); row != col_rows.end(c.value()); ++row) {
      const int sub_row = sub_row_[CoreRow(*row)].value();
      // Written always, kept only if the index advances: sub rows 2, -1, 5 from position 0 put 2
      // at 0 and -1 at 1, then 5 overwrites the -1, leaving a length of 2.
      entries[filled] = sub_row;
      filled += sub_row >= 0;
    }
    const std::size_t length = filled - before;
    // A free column whose rows are all covered gets no sub column, and its entries need no undoing
    // since filled has not moved.
    if (length == 0) continue;
    sub_col_[c] = SubCol(sub.col_id.count());
    sub.col_id.push_back(c);
    sub.cost.push_back(static_cast<double>(core_.costs[c.value()]));
    sub.cols.start.push_back(filled);
    sub.longest = std::max(sub.longest, static_cast<int>(length));
  }
  sub.cols.entries.resize(filled);
  TransposeInto(sub.cols, sub.num_rows(), &sub.rows);
}

// Counts are lowered before the mark is reset, because the mark tells which columns raised them.
// The built subproblem is left as it was.
void NodeState::Clear() {
  const LineLists& rows = core_.matrix.cols;
  for (CoreCol c : touched_) {
    if (decision_[c] == ColumnDecision::kTaken) {
      for (const int* row = rows.begin(c.value()); row != rows.end(c.value()); ++row) {
        covered_[CoreRow(*row)]--;
      }
    }
    decision_[c] = ColumnDecision::kFree;
  }
  touched_.clear();
  decided_.clear();
}

// Appends in the order decided, so it must run before Clear; decisions recorded through
// AddDecision are not included.
void NodeState::AddTaken(std::vector<CoreCol>* cols) const {
  for (CoreCol c : touched_) {
    if (decision_[c] == ColumnDecision::kTaken) cols->push_back(c);
  }
}

}  // namespace covsolve::internal
