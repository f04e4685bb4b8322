#pragma once

#include <vector>

#include "bnb/node_store.h"
#include "lagrange/dual_bound.h"
#include "problem/cover_instance.h"
#include "problem/sparse_matrix.h"
#include "problem/typed_index.h"

// A node's subproblem: the core less the node's decisions, rebuilt from
// them each time the node is bounded. Its rows are those that no column
// decided to 1 covers; its columns those neither decided nor dropped that
// cover one of them, each numbered afresh ("sub" rows and columns).

namespace covsolve::internal {

struct Subproblem {
  IndexedVector<SubRow, CoreRow> row_id;
  IndexedVector<SubCol, CoreCol> col_id;
  IndexedVector<SubCol, double> cost;
  LineLists cols;  // sub rows of each sub column
  LineLists rows;  // sub columns of each sub row
  double fixed_cost = 0.0;  // of the core columns decided to 1
  int longest = 0;          // most rows in one sub column

  int num_rows() const { return row_id.count(); }
  int num_cols() const { return col_id.count(); }
  IndexRange<SubRow> Rows() const { return row_id.keys(); }
  IndexRange<SubCol> Cols() const { return col_id.keys(); }
  // The rows of sub column `j`, and the columns of sub row `i`.
  const int* begin(SubCol j) const { return cols.begin(j.value()); }
  const int* end(SubCol j) const { return cols.end(j.value()); }
  const int* begin(SubRow i) const { return rows.begin(i.value()); }
  const int* end(SubRow i) const { return rows.end(i.value()); }
  // The view the Lagrangian layer works on, in the subproblem's numbering.
  DualProblem View() const;
};

enum class ColumnDecision : unsigned char { kFree, kTaken, kLeftOut };

// The decisions of the node being made, applied to the core, and its
// subproblem. One node at a time: Apply, Build, then Clear before the next.
class NodeState {
 public:
  // `dropped` marks the columns ruled out for the whole search (by the
  // root's reduced costs); it may grow while a node is being made, and
  // never shrinks.
  NodeState(const CoverInstance& core, const IndexedVector<CoreCol, unsigned char>& dropped);

  // Applies the decisions of `path` and `own` (the node's own, which are
  // also kept in decided()), then takes the only column left to a row that
  // has one. False when some row has none: nothing below the node covers.
  bool Apply(const DecisionBlock* path, const std::vector<Decision>& own);
  // Builds the subproblem of the decisions applied.
  void Build();
  // Forgets the node, ready for the next.
  void Clear();

  // Records a decision made while the node is built (its fixing); it is
  // not applied to the subproblem already built.
  void AddDecision(Decision decision) { decided_.push_back(decision); }

  bool IsFree(CoreCol col) const {
    return decision_[col] == ColumnDecision::kFree && !dropped_[col];
  }
  bool Dropped(CoreCol col) const { return dropped_[col] != 0; }
  // The core columns decided to 1 at the node, its path's included.
  void AddTaken(std::vector<CoreCol>* cols) const;
  // The decisions made at the node itself: its own, the rows left with one
  // column, and the fixing's.
  const std::vector<Decision>& decided() const { return decided_; }
  // The sub column of a core column; none (not valid()) when it has none.
  SubCol SubColumn(CoreCol col) const { return sub_col_[col]; }
  const Subproblem& sub() const { return sub_; }
  const CoverInstance& core() const { return core_; }

 private:
  void Decide(CoreCol col, bool taken);

  const CoverInstance& core_;
  const IndexedVector<CoreCol, unsigned char>& dropped_;
  IndexedVector<CoreCol, ColumnDecision> decision_;  // at this node
  IndexedVector<CoreRow, int> covered_;   // columns decided to 1 covering it
  IndexedVector<CoreCol, SubCol> sub_col_;
  IndexedVector<CoreRow, SubRow> sub_row_;
  std::vector<CoreCol> touched_;          // whose decision is set
  IndexedVector<CoreRow, int> free_count_;  // its free columns (Apply's scratch)
  // The core columns not dropped when the last node was applied, ascending:
  // deep in the search most columns are dropped, and the subproblem is
  // made from the others.
  std::vector<CoreCol> undropped_;
  std::vector<Decision> decided_;
  Subproblem sub_;
};

}  // namespace covsolve::internal
