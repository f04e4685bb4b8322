#include "bnb/node_bounding.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "lagrange/pricing_core.h"

namespace covsolve::internal {
namespace {

// Subgradient settings. The root runs long, from multipliers that spread
// each row's cheapest column over its rows; a son starts from its father's
// multipliers. Measured on the OR-Library sets 4 to 6 and on random
// instances of the larger public shapes (300 x 3000 and 400 x 4000 at 2 and
// 5 %): a son's run of up to 300 steps from a step factor of 2, halved after
// 30 steps without a better bound, bounds 5 to 10 times fewer sons than one
// of 60 steps from 0.5 halved after 5, for 2 to 4 times less time.
constexpr int kRootIterations = 3000;
constexpr double kRootStepFactor = 2.0;
constexpr int kRootStallLimit = 20;
constexpr double kMinStepFactor = 0.002;
constexpr int kSonIterations = 300;
constexpr double kSonStepFactor = 2.0;
constexpr int kSonStallLimit = 30;
// A son's run gives up when the pace of its last kSonGiveUpWindow steps
// would not take its bound past the cutoff within the steps left
// (DualSettings::give_up_window). Measured against running every son to
// its end: 1.2 to 2 times less time on set 6, the 300 x 3000 to 400 x 4000
// random shapes, the NRF shape and the Steiner instances, for 10 to 30 %
// more nodes; windows of 30 to 60 steps all do about as well.
constexpr int kSonGiveUpWindow = 40;
// At the root, covers are built from every this many improvements of the
// bound. A son's run builds one cover, at its end: building one also from
// every third improvement, as it did, took 10 to 30 % of the search's time
// (on scpnrf1, the C and D shapes, stn45 and an NRE shape) for covers
// that the sons' last ones found about as soon (rail507: 176 at 2.3 s
// against 7.0 s; nodes within 10 % either way).
constexpr int kRootCoverEvery = 5;
// Pricing (lagrange/pricing_core.h): a subproblem with more than
// kCoreColumnRatio columns per row is bounded over a core of each row's
// kCorePerRow cheapest columns, all columns priced again every
// kPricingInterval steps. On the crew-scheduling instance rail507 (124
// columns per row) this bounds 2.5 to 5 times as many nodes in a given
// time; cores of 3 or 5 a row, or pricing every 10 or 30 steps, found
// covers or raised the root's bound later.
constexpr int kCoreColumnRatio = 20;
constexpr int kCorePerRow = 8;
constexpr int kPricingInterval = 20;

struct Listener {
  Worker* worker;
  bool root;
};

bool OnShouldStop(void* context);

void OfferGreedyCover(Worker* w, const double* u, const double* reduced_cost) {
  int count = 0;
  const double cost = GreedyCover(w->node.sub().View(), u, reduced_cost, &w->greedy, &count);
  if (cost < HUGE_VAL) OfferSubCover(w, w->greedy.chosen.data(), count);
}

// The same from the run's pricing core alone, whose columns cover every
// row: on an instance of many columns the greedy then costs the core.
void OfferCoreGreedyCover(Worker* w, const double* u, const DualCore& core) {
  int count = 0;
  const double cost = GreedyCover(core.problem, u, core.reduced_cost, &w->greedy, &count);
  if (cost == HUGE_VAL) return;
  std::vector<int>& chosen = w->greedy.chosen;
  for (int t = 0; t < count; t++) chosen[t] = core.cols[chosen[t]];
  OfferSubCover(w, chosen.data(), count);
}

// The pricing core of the reduced costs `rc` (per column of `problem`),
// built into `workspace`.
DualCore FinalCore(const DualProblem& problem, const double* rc, DualWorkspace* workspace) {
  BuildPricingCore(problem, rc, kCorePerRow, workspace);
  return {PricingCoreView(problem, *workspace), workspace->core_cols.data(),
          workspace->core_reduced_cost.data()};
}

void OnBetter(void* context, const double* u, const double* reduced_cost, const DualCore* core) {
  Listener* listener = static_cast<Listener*>(context);
  Worker* w = listener->worker;
  if (!listener->root || (w->root_improvements++ % kRootCoverEvery) != 0) return;
  if (core != nullptr) {
    OfferCoreGreedyCover(w, u, *core);
  } else {
    OfferGreedyCover(w, u, reduced_cost);
  }
}

bool OnShouldStop(void* context) {
  return ShouldStop(&static_cast<Listener*>(context)->worker->shared, false);
}

}  // namespace

bool ManyColumnsPerRow(int rows, int cols) {
  return cols > static_cast<long long>(kCoreColumnRatio) * rows;
}

void LoadRootMultipliers(Worker* w) {
  const Subproblem& sub = w->node.sub();
  w->u.assign(static_cast<std::size_t>(sub.num_rows()), HUGE_VAL);
  w->rc.resize(sub.col_id.size());
  for (int j = 0; j < sub.num_cols(); j++) {
    const double share = sub.cost[j] / static_cast<double>(sub.cols.size(j));
    for (const int* row = sub.cols.begin(j); row != sub.cols.end(j); ++row) {
      w->u[*row] = std::min(w->u[*row], share);
    }
  }
}

void LoadMultipliers(Worker* w, const std::vector<float>& father_u) {
  const Subproblem& sub = w->node.sub();
  w->u.resize(sub.row_id.size());
  w->rc.resize(sub.col_id.size());
  for (int i = 0; i < sub.num_rows(); i++) w->u[i] = father_u[sub.row_id[i]];
}

std::vector<float> SaveMultipliers(const Worker& w) {
  const Subproblem& sub = w.node.sub();
  std::vector<float> saved(static_cast<std::size_t>(w.shared.core.num_rows()), 0.0f);
  for (int i = 0; i < sub.num_rows(); i++) saved[sub.row_id[i]] = static_cast<float>(w.u[i]);
  return saved;
}

namespace {

// A cover from the node's LP solution `x`: the columns at one half or
// more, offered alone when they cover every row (when the solution is
// whole, they are the cheapest cover below the node), else completed by
// the greedy, which takes them first (as if free) and weighs the others
// against the LP's duals `y`; on many columns a row over the pricing core
// of the duals' reduced costs `rc`, as at the end of a subgradient run.
void OfferLpCover(Worker* w, const DualProblem& problem, const double* x, const double* y,
                  const double* rc) {
  std::vector<int> chosen;
  std::vector<unsigned char> covered(static_cast<std::size_t>(problem.num_rows), 0);
  int uncovered = problem.num_rows;
  for (int j = 0; j < problem.num_cols; j++) {
    if (x[j] < 0.5) continue;
    chosen.push_back(j);
    for (std::size_t e = problem.col_start[j]; e < problem.col_start[j + 1]; e++) {
      uncovered -= covered[problem.col_rows[e]] == 0;
      covered[problem.col_rows[e]] = 1;
    }
  }
  if (uncovered == 0) {
    OfferSubCover(w, chosen.data(), static_cast<int>(chosen.size()));
    return;
  }
  DualProblem view = problem;
  const int* sub_col = nullptr;  // view column -> sub column, when the view is a core
  if (ManyColumnsPerRow(problem.num_rows, problem.num_cols)) {
    const DualCore core = FinalCore(problem, rc, &w->dual);
    view = core.problem;
    sub_col = core.cols;
  }
  std::vector<double> cost(view.cost, view.cost + view.num_cols);
  for (int k = 0; k < view.num_cols; k++) {
    if (x[sub_col != nullptr ? sub_col[k] : k] >= 0.5) cost[k] = 0.0;
  }
  view.cost = cost.data();
  int count = 0;
  if (GreedyCover(view, y, nullptr, &w->greedy, &count) == HUGE_VAL) return;
  std::vector<int>& cover = w->greedy.chosen;
  if (sub_col != nullptr) {
    for (int t = 0; t < count; t++) cover[t] = sub_col[cover[t]];
  }
  OfferSubCover(w, cover.data(), count);
}

}  // namespace

std::vector<int> GreedyCoverColumns(Worker* w) {
  const Subproblem& sub = w->node.sub();
  const DualProblem problem = sub.View();
  DualCore view{problem, nullptr, w->rc.data()};
  if (ManyColumnsPerRow(problem.num_rows, problem.num_cols)) {
    view = FinalCore(problem, w->rc.data(), &w->dual);
  }
  std::vector<int> cols;
  int count = 0;
  if (GreedyCover(view.problem, w->u.data(), view.reduced_cost, &w->greedy, &count) == HUGE_VAL) {
    return cols;
  }
  for (int col : w->greedy.order) {
    if (w->greedy.taken[col]) cols.push_back(sub.col_id[view.cols != nullptr ? view.cols[col] : col]);
  }
  return cols;
}

void BoundByLp(Worker* w, DualOutcome* outcome) {
  const CoverInstance& core = w->shared.core;
  if (!ManyColumnsPerRow(core.num_rows(), core.num_cols())) return;
  const DualProblem problem = w->node.sub().View();
  if (w->lp == nullptr) {
    w->lp = std::make_unique<LpRelaxation>(core);
    w->pseudo_costs = std::make_unique<PseudoCosts>(core.num_cols());
  }
  const Subproblem& sub = w->node.sub();
  std::vector<int> taken;
  w->node.AddTaken(&taken);
  // Columns dropped while the node was bounded (a better cover) stay out.
  std::vector<unsigned char> excluded(sub.col_id.size());
  for (int j = 0; j < problem.num_cols; j++) excluded[j] = w->node.Dropped(sub.col_id[j]);
  std::vector<double> y(sub.row_id.size());
  std::vector<double> x(sub.col_id.size());
  Listener listener{w, false};
  if (!w->lp->Solve(taken, problem, sub.row_id.data(), sub.col_id.data(), excluded.data(),
                    w->rc.data(), y.data(), x.data(), OnShouldStop, &listener)) {
    return;
  }
  double margin = 0.0;
  const double value = EvaluateDual(problem, y.data(), w->dual.reduced_cost.data(), &margin);
  OfferLpCover(w, problem, x.data(), y.data(), w->dual.reduced_cost.data());
  w->lp_x = std::move(x);
  if (value - margin <= outcome->bound - outcome->margin) return;
  std::copy(y.begin(), y.end(), w->u.begin());
  std::copy_n(w->dual.reduced_cost.begin(), problem.num_cols, w->rc.begin());
  outcome->bound = value;
  outcome->margin = margin;
  outcome->cut_off = value - margin > w->shared.incumbent.cutoff()->load();
}

DualOutcome BoundSubproblem(Worker* w, BoundKind kind, CoreMultipliers* subgradient) {
  const bool root = kind == BoundKind::kRoot;
  w->lp_x.clear();
  const DualProblem problem = w->node.sub().View();
  const Incumbent& incumbent = w->shared.incumbent;
  DualSettings settings{};
  settings.max_iterations = root ? kRootIterations : kSonIterations;
  settings.step_factor = root ? kRootStepFactor : kSonStepFactor;
  settings.min_step_factor = kMinStepFactor;
  settings.stall_limit = root ? kRootStallLimit : kSonStallLimit;
  settings.cutoff = incumbent.cutoff();
  settings.target = incumbent.target();
  if (!root) settings.give_up_window = kSonGiveUpWindow;
  if (ManyColumnsPerRow(problem.num_rows, problem.num_cols)) {
    settings.core_per_row = kCorePerRow;
    settings.pricing_interval = kPricingInterval;
  }
  // No cover yet: one from the starting multipliers gives the steps a
  // target.
  if (!incumbent.has_cover()) OfferGreedyCover(w, w->u.data(), nullptr);
  Listener listener{w, root};
  DualListener hooks{OnBetter, OnShouldStop, &listener};
  DualOutcome outcome{};
  RunDual(problem, settings, w->u.data(), w->rc.data(), &w->dual, &hooks, &outcome);
  if (subgradient != nullptr) {
    const Subproblem& sub = w->node.sub();
    subgradient->u = SaveMultipliers(*w);
    subgradient->rc.assign(static_cast<std::size_t>(w->shared.core.num_cols()), HUGE_VAL);
    for (int j = 0; j < sub.num_cols(); j++) subgradient->rc[sub.col_id[j]] = w->rc[j];
  }
  if (outcome.exact) {
    // The Lagrangian solution covers the subproblem, and its cost is the
    // true bound: the cheapest cover below this node. Its cost is added up
    // in whole numbers when it is offered; the node is then pruned against
    // it, unless the bound's margin is too wide to tell.
    std::vector<int> lagrangian;
    for (int j = 0; j < problem.num_cols; j++) {
      if (w->rc[j] < 0.0) lagrangian.push_back(j);
    }
    OfferSubCover(w, lagrangian.data(), static_cast<int>(lagrangian.size()));
  } else if (!outcome.cut_off && !outcome.stopped) {
    // RunDual leaves the reduced costs at the final multipliers. On many
    // columns a row the greedy runs over their core: over all of them it
    // took most of a node's time (on rail507, half of the search's), and
    // the columns it takes have small reduced costs anyway.
    if (settings.core_per_row > 0) {
      OfferCoreGreedyCover(w, w->u.data(), FinalCore(problem, w->rc.data(), &w->dual));
    } else {
      OfferGreedyCover(w, w->u.data(), w->rc.data());
    }
    if (kind == BoundKind::kNode) BoundByLp(w, &outcome);
  }
  return outcome;
}

}  // namespace covsolve::internal
