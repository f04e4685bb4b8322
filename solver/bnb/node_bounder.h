#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "bnb/subproblem.h"
#include "covsolve/types.h"
#include "lagrange/dual_bound.h"
#include "lagrange/lp_relaxation.h"
#include "problem/cover_instance.h"
#include "problem/stop_token.h"

// Bounding the subproblem of a node: a subgradient run from multipliers
// loaded into the bounder, and on cores of many columns a row the duals of
// the node's LP relaxation after it. The bounder owns its multipliers, its
// reduced costs, its dual workspace and its LP relaxation; it returns what
// it found and acts on nothing: the covers built from its results are the
// primal heuristics' (bnb/primal_heuristics.h), the branching the
// brancher's. One bounder a thread, used for one node at a time.

namespace covsolve::internal {

// What a subproblem is bounded for: the root (a long run, which pauses at
// each better bound), a node of the search, or a trial of the cover
// refinement (covers only).
enum class BoundKind { kRoot, kNode, kTrial };

// True for a subproblem of so many columns a row (crew scheduling) that
// it is bounded over a pricing set (lagrange/pricing_set.h).
bool ManyColumnsPerRow(int rows, int cols, const Advanced& advanced);

class NodeBounder {
 public:
  NodeBounder(const CoverInstance& core, const Advanced& advanced);

  // The multipliers a run starts from: for the root, each row's cheapest
  // share of a column's cost (the cost spread over the column's rows);
  // else a father's, `father_u` per core row.
  void LoadRootMultipliers(const Subproblem& sub);
  void LoadMultipliers(const Subproblem& sub, const IndexedVector<CoreRow, float>& father_u);

  // Starts the subgradient run of `kind` on `sub` from the multipliers
  // loaded, aiming at `target` and cut off above `cutoff` (the incumbent's,
  // which may fall during the run). The run is stepped by its caller:
  // run().Next() returns at each better bound of the root's and at the end,
  // when u() holds the best multipliers and rc() their reduced costs.
  DualRun& Begin(BoundKind kind, const Subproblem& sub, const std::atomic<double>* cutoff,
                 const std::atomic<double>* target, StopToken* stop);
  DualRun& run() { return *run_; }
  // Whether the runs go over a pricing set of `sub`.
  bool Priced(const Subproblem& sub) const;

  // On a core of many columns a row, the LP relaxation of the node in
  // `node` (its columns dropped while it was bounded left out), from the
  // reduced costs in rc(): true when it was solved, with its duals'
  // bound and margin (over the whole subproblem), its solution in lp_x()
  // and its duals in lp_y(), and the duals' reduced costs in
  // lp_reduced_cost().
  bool HasLp() const { return has_lp_; }
  bool SolveLp(const NodeState& node, StopToken* stop, double* value, double* margin);
  // Takes the LP's duals (of the SolveLp just made) as the node's
  // multipliers, and their bound, when they prove more than `outcome`;
  // the bound then cuts the node off against `cutoff` as read now.
  void TakeLpIfBetter(double value, double margin, const std::atomic<double>* cutoff,
                      DualOutcome* outcome);

  // The multipliers of the node being bounded, their reduced costs, and
  // its LP solution (empty when it has none) and duals.
  IndexedVector<SubRow, double>& u() { return u_; }
  IndexedVector<SubCol, double>& rc() { return rc_; }
  const IndexedVector<SubCol, double>& lp_x() const { return lp_x_; }
  const IndexedVector<SubRow, double>& lp_y() const { return lp_y_; }
  const double* lp_reduced_cost() const { return dual_.reduced_cost.data(); }
  // The multipliers, per core row (0 for the rows its decisions cover), in
  // single precision: they only seed the sons' runs.
  IndexedVector<CoreRow, float> SavedMultipliers(const Subproblem& sub) const;
  // The pricing set of the reduced costs `rc` (per column of `problem`),
  // built into the bounder's workspace: valid until the next run.
  PricingSet PricingSetOf(const DualProblem& problem, const double* rc);
  // The relaxation, for strong branching's trials; null before the first
  // LP is solved.
  LpRelaxation* lp() { return lp_.get(); }

 private:
  DualSettings SettingsFor(BoundKind kind, const DualProblem& problem) const;

  const CoverInstance& core_;
  const Advanced& advanced_;
  const bool has_lp_;
  IndexedVector<SubRow, double> u_;
  IndexedVector<SubCol, double> rc_;
  IndexedVector<SubCol, double> lp_x_;
  IndexedVector<SubRow, double> lp_y_;
  DualWorkspace dual_;
  std::optional<DualRun> run_;
  std::unique_ptr<LpRelaxation> lp_;
};

}  // namespace covsolve::internal
