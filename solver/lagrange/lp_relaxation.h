#pragma once

#include <memory>
#include <vector>

#include "lagrange/dual_bound.h"
#include "problem/cover_instance.h"
#include "covsolve/types.h"
#include "problem/stop_token.h"
#include "problem/typed_index.h"

class ClpSimplex;

// The linear relaxation of a node of the search (each row covered at
// least once, 0 <= x <= 1, the columns decided to 1 fixed there), solved
// by CLP. One relaxation serves the nodes of one core, one after the
// other: it keeps the core's rows, a working set of its columns and the
// last basis, so that the next node (a son, deeper in the same dive)
// starts from where the last one ended and only its columns' bounds
// change (the dual simplex's case). The columns outside the working set
// are priced at the duals reached and the most negative of them join it
// (the primal simplex's case), until none is negative or the rounds run
// out.
//
// Its duals are only multipliers: the search evaluates their bound over
// the whole subproblem with the Lagrangian's margin, so neither CLP's
// tolerances nor a working set that misses a column can make a bound
// invalid. Its solution steers the branching.

namespace covsolve::internal {

class LpRelaxation {
 public:
  // For nodes of `core`, which must outlive it.
  // With the working set's and the solves' limits of `advanced` (its
  // lp_ settings).
  LpRelaxation(const CoverInstance& core, const Advanced& advanced);
  ~LpRelaxation();
  LpRelaxation(const LpRelaxation&) = delete;
  LpRelaxation& operator=(const LpRelaxation&) = delete;

  // Solves the relaxation of a node: the core columns `taken` are decided
  // to 1, and `problem` is its subproblem (the rows those leave, the free
  // columns), whose row i is core row row_id[i] and column j core column
  // col_id[j]; its columns with excluded[j] set are left out like every
  // other core column. `rc` (per sub column) are reduced costs at good
  // multipliers: a row short of columns in the working set is given its
  // smallest. On success `y` holds a dual value per sub row (>= 0) and `x`
  // a value per sub column (0 for those left out); false when CLP did not
  // end optimal, or when `stop` (null: never), asked between rounds and
  // every few dozen iterations of each, holds.
  bool Solve(const std::vector<CoreCol>& taken, const DualProblem& problem,
             const CoreRow* row_id, const CoreCol* col_id, const unsigned char* excluded,
             const double* rc, double* y, double* x, StopToken* stop);

  // Strong branching: how much the objective of the last solve rises with
  // core column `col` fixed to `value` (0 or 1), solved from its basis
  // within `iterations` dual simplex iterations (the objective reached
  // when they run out, which the dual simplex only raises) over the
  // working set, unpriced; +infinity when that is infeasible. The last
  // solve's basis is put back, so that the next solve starts from it.
  double TrialGain(CoreCol col, double value, int iterations);

  // Columns in the working set now (for tests and the record).
  int WorkingColumns() const { return static_cast<int>(core_col_of_.size()); }
  // Solves that ended optimal.
  long long solves() const { return solves_; }
  // Simplex iterations spent so far on solves and on trials.
  long long iterations() const { return iterations_; }
  long long trial_iterations() const { return trial_iterations_; }

 private:
  class StopHandler;

  int WorkingColumn(int col);
  void AddColumns(const std::vector<int>& cols);
  void Open(const std::vector<int>& sub_cols, const CoreCol* col_id);
  void Bound(const std::vector<CoreCol>& taken, const DualProblem& problem,
             const CoreCol* col_id, const unsigned char* excluded);
  void EnsureRowsCovered(const DualProblem& problem, const CoreCol* col_id,
                         const unsigned char* excluded, const double* rc);
  bool PriceOut(const DualProblem& problem, const CoreRow* row_id, const CoreCol* col_id,
                const unsigned char* excluded);
  void DropStaleColumns();

  const CoverInstance& core_;
  const Advanced advanced_;  // a copy: the relaxation may outlive the caller's
  StopToken* stop_ = nullptr;  // the caller's, during a solve; read by CLP's copy of a StopHandler
  std::unique_ptr<ClpSimplex> lp_;
  std::vector<int> lp_col_;           // core column -> working set column, or -1
  std::vector<int> core_col_of_;      // working set column -> core column
  std::vector<long long> last_used_;  // working set column -> the last solve it was above 0 in
  std::vector<int> open_cols_;        // working set columns the last node bounded above 0
  std::vector<int> sub_of_lp_;        // working set column -> sub column at this solve, or -1
  std::vector<std::pair<double, int>> candidates_;  // scratch of the pricing
  std::vector<unsigned char> solved_status_;  // the basis of the last solve, for the trials
  double solved_objective_ = 0.0;             // and its objective
  long long solves_ = 0;
  long long iterations_ = 0;
  long long trial_iterations_ = 0;
};

}  // namespace covsolve::internal
