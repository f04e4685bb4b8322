/*
 * Computes lower bounds for one subproblem at a time. Multipliers are loaded first, then Begin
 * starts a subgradient run that works directly on u_ and rc_. SolveLp can follow, starting from
 * the reduced costs left there, and TakeLpIfBetter replaces the run's multipliers and bound when
 * the LP's duals prove more. SavedMultipliers then hands the result on to the sons. The dual
 * workspace is shared by these steps, so results left in it last only until a later step
 * overwrites them.
 */
#include "bnb/node_bounder.h"

#include <algorithm>
#include <cmath>

#include "lagrange/pricing_set.h"

namespace covsolve::internal {

bool ManyColumnsPerRow(int rows, int cols, const Advanced& advanced) {
  // Widened before multiplying so the product cannot overflow an int. At a ratio of 10, 200 rows
  // need more than 2000 columns.
  return cols > static_cast<long long>(advanced.pricing_ratio) * rows;
}

// Both references are kept, so the core and the settings must outlive the bounder. has_lp_ is
// judged once on the whole core, whereas Priced judges each subproblem.
NodeBounder::NodeBounder(const CoverInstance& core, const Advanced& advanced)
    : core_(core),
      advanced_(advanced),
      has_lp_(ManyColumnsPerRow(core.num_rows(), core.num_cols(), advanced)),
      dual_(core.num_rows(), core.num_cols()) {}

void NodeBounder::LoadRootMultipliers(const Subproblem& sub) {
  u_.assign(static_cast<std::size_t>(sub.num_rows()), HUGE_VAL);
  rc_.resize(sub.col_id.size());
  for (SubCol j : sub.Cols()) {
    // A column of cost 6 over 3 rows offers each 2, one of cost 5 over 2 rows offers 2.5; a row in
    // both starts at 2. No column's rows then sum to more than its cost, rounding aside, so the
    // starting reduced costs are not negative.
    const double share = sub.cost[j] / static_cast<double>(sub.cols.size(j.value()));
    for (const int* row = sub.begin(j); row != sub.end(j); ++row) {
      u_[SubRow(*row)] = std::min(u_[SubRow(*row)], share);
    }
  }
}

void NodeBounder::LoadMultipliers(const Subproblem& sub,
                                  const IndexedVector<CoreRow, float>& father_u) {
  u_.resize(sub.row_id.size());
  rc_.resize(sub.col_id.size());
  for (SubRow i : sub.Rows()) u_[i] = father_u[sub.row_id[i]];
}

// Indexed by core row because a son numbers its own rows differently; LoadMultipliers maps them
// back through row_id.
IndexedVector<CoreRow, float> NodeBounder::SavedMultipliers(const Subproblem& sub) const {
  IndexedVector<CoreRow, float> saved(static_cast<std::size_t>(core_.num_rows()), 0.0f);
  for (SubRow i : sub.Rows()) saved[sub.row_id[i]] = static_cast<float>(u_[i]);
  return saved;
}

bool NodeBounder::Priced(const Subproblem& sub) const {
  return ManyColumnsPerRow(sub.num_rows(), sub.num_cols(), advanced_);
}

// The root runs long, from multipliers that spread each row's cheapest
// column over its rows, and pauses at each better bound for its covers; a
// son starts from its father's multipliers and gives up when its pace
// would not take it past the cutoff.
DualSettings NodeBounder::SettingsFor(BoundKind kind, const DualProblem& problem) const {
  // A kTrial run gets the same settings as a kNode one.
  const bool root = kind == BoundKind::kRoot;
  DualSettings settings{};
  settings.max_iterations = root ? advanced_.root_iterations : advanced_.son_iterations;
  settings.step_factor = root ? advanced_.root_step_factor : advanced_.son_step_factor;
  settings.min_step_factor = advanced_.min_step_factor;
  settings.stall_limit = root ? advanced_.root_stall_limit : advanced_.son_stall_limit;
  settings.pause_on_better = root;
  if (!root) settings.give_up_window = advanced_.son_give_up_window;
  if (ManyColumnsPerRow(problem.num_rows, problem.num_cols, advanced_)) {
    settings.priced_per_row = advanced_.pricing_per_row;
    settings.pricing_interval = advanced_.pricing_interval;
  }
  return settings;
}

DualRun& NodeBounder::Begin(BoundKind kind, const Subproblem& sub,
                            const std::atomic<double>* cutoff,
                            const std::atomic<double>* target, StopToken* stop) {
  // Otherwise lp_x() would still show the previous node's solution if no LP is solved for this
  // one.
  lp_x_.clear();
  const DualProblem problem = sub.View();
  DualSettings settings = SettingsFor(kind, problem);
  settings.cutoff = cutoff;
  settings.target = target;
  settings.stop = stop;
  run_.reset();
  // The run holds raw pointers into u_ and rc_, so load multipliers before this call and not while
  // the run is in use.
  run_.emplace(problem, settings, u_.data(), rc_.data(), &dual_);
  return *run_;
}

PricingSet NodeBounder::PricingSetOf(const DualProblem& problem, const double* rc) {
  BuildPricingSet(problem, rc, advanced_.pricing_per_row, &dual_);
  return {PricingSetView(problem, dual_), dual_.pricing_cols.data(), dual_.pricing_reduced_cost.data()};
}

bool NodeBounder::SolveLp(const NodeState& node, StopToken* stop, double* value,
                          double* margin) {
  // Built at the first LP, then reused for later nodes.
  if (lp_ == nullptr) lp_ = std::make_unique<LpRelaxation>(core_, advanced_);
  const Subproblem& sub = node.sub();
  const DualProblem problem = sub.View();
  std::vector<CoreCol> taken;
  node.AddTaken(&taken);
  // Columns dropped while the node was bounded (a better cover) stay out.
  std::vector<unsigned char> excluded(sub.col_id.size());  // per sub column
  for (SubCol j : sub.Cols()) excluded[j.value()] = node.Dropped(sub.col_id[j]);
  IndexedVector<SubRow, double> y(sub.row_id.size());
  IndexedVector<SubCol, double> x(sub.col_id.size());
  if (!lp_->Solve(taken, problem, sub.row_id.data(), sub.col_id.data(), excluded.data(),
                  rc_.data(), y.data(), x.data(), stop)) {
    return false;
  }
  *value = EvaluateDual(problem, y.data(), dual_.reduced_cost.data(), margin);
  // Stored only on success; after a failure value and margin are untouched too.
  lp_x_ = std::move(x);
  lp_y_ = std::move(y);
  return true;
}

void NodeBounder::TakeLpIfBetter(double value, double margin, const std::atomic<double>* cutoff,
                                 DualOutcome* outcome) {
  // Compares what each bound proves, margin taken off: 101.4 with margin 0.3 loses to 101.3 with
  // margin 0.1.
  if (value - margin <= outcome->bound - outcome->margin) return;
  std::copy(lp_y_.begin(), lp_y_.end(), u_.begin());
  // These reduced costs are the ones SolveLp left in the workspace, so no other run may come
  // between. Only the subproblem's columns are copied, as the workspace is made for the whole
  // core.
  std::copy_n(dual_.reduced_cost.begin(), rc_.size(), rc_.begin());
  outcome->bound = value;
  outcome->margin = margin;
  outcome->cut_off = value - margin > cutoff->load();
}

}  // namespace covsolve::internal
