#include "bnb/primal_heuristics.h"

#include <cmath>

namespace covsolve::internal {
namespace {

// The cost of the core columns `cols`, added up in whole numbers.
long long CoreCost(const CoverInstance& core, const std::vector<CoreCol>& cols) {
  long long cost = 0;
  for (CoreCol c : cols) cost += core.costs[c.value()];
  return cost;
}

// The greedy cover of the multipliers `u` (per sub row) and their reduced
// costs (null: the greedy works them out), over the node's subproblem.
void SubmitGreedyCover(Worker* w, const double* u, const double* reduced_cost) {
  int count = 0;
  const double cost = GreedyCover(w->node.sub().View(), u, reduced_cost, &w->greedy, &count);
  if (cost < HUGE_VAL) SubmitSubCover(w, w->greedy.chosen.data(), count);
}

// The same from a pricing set alone, whose columns cover every row: on an
// instance of many columns the greedy then costs the set.
void SubmitPricedGreedyCover(Worker* w, const double* u, const PricingSet& set) {
  int count = 0;
  const double cost = GreedyCover(set.problem, u, set.reduced_cost, &w->greedy, &count);
  if (cost == HUGE_VAL) return;
  std::vector<int>& chosen = w->greedy.chosen;
  for (int t = 0; t < count; t++) chosen[t] = set.cols[chosen[t]];
  SubmitSubCover(w, chosen.data(), count);
}

// The cover from the node's LP solution `x` (per sub column): the columns
// at one half or more, offered alone when they cover every row (when the
// solution is whole, they are the cheapest cover below the node), else
// completed by the greedy, which takes them first (as if free) and weighs
// the others against the LP's duals `y`; on many columns a row over the
// pricing set of the duals' reduced costs `rc`, as at the end of a
// subgradient run.
void SubmitLpCover(Worker* w, const DualProblem& problem, const double* x, const double* y,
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
    SubmitSubCover(w, chosen.data(), static_cast<int>(chosen.size()));
    return;
  }
  DualProblem view = problem;
  const int* sub_col = nullptr;  // view column -> sub column, when the view is a pricing set
  if (ManyColumnsPerRow(problem.num_rows, problem.num_cols, w->shared.advanced)) {
    const PricingSet set = w->bounder.PricingSetOf(problem, rc);
    view = set.problem;
    sub_col = set.cols;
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
  SubmitSubCover(w, cover.data(), count);
}

// At a better bound of the root's run: every root_cover_every-th gives a
// greedy cover of its multipliers, over its pricing set when it has one.
void CoverAtBetterBound(Worker* w, const DualRun& run) {
  if ((w->root_improvements++ % w->shared.advanced.root_cover_every) != 0) return;
  if (run.better_pricing_set() != nullptr) {
    SubmitPricedGreedyCover(w, run.better_u(), *run.better_pricing_set());
  } else {
    SubmitGreedyCover(w, run.better_u(), run.better_reduced_cost());
  }
}

// After a run that neither cut the node off nor was stopped: the cheapest
// cover below the node when the Lagrangian solution covers it, else the
// greedy cover of the final multipliers.
void CoverAfterRun(Worker* w, const DualOutcome& outcome) {
  NodeBounder& bounder = w->bounder;
  const Subproblem& sub = w->node.sub();
  if (outcome.exact) {
    // The Lagrangian solution covers the subproblem, and its cost is the
    // true bound. Its cost is added up in whole numbers when it is
    // offered; the node is then pruned against it, unless the bound's
    // margin is too wide to tell.
    std::vector<int> lagrangian;  // sub columns
    for (SubCol j : sub.Cols()) {
      if (bounder.rc()[j] < 0.0) lagrangian.push_back(j.value());
    }
    SubmitSubCover(w, lagrangian.data(), static_cast<int>(lagrangian.size()));
    return;
  }
  if (outcome.cut_off || outcome.stopped) return;
  // The reduced costs are at the final multipliers. On many columns a row
  // the greedy runs over their pricing set: over all of them it took most
  // of a node's time, and the columns it takes have small reduced costs
  // anyway.
  if (bounder.Priced(sub)) {
    SubmitPricedGreedyCover(w, bounder.u().data(),
                            bounder.PricingSetOf(sub.View(), bounder.rc().data()));
  } else {
    SubmitGreedyCover(w, bounder.u().data(), bounder.rc().data());
  }
}

}  // namespace

bool SubmitCover(Worker* w, const std::vector<CoreCol>& cols, long long cost) {
  if (!w->shared.incumbent.Offer(cols, cost)) return false;
  RefreshDropped(w);
  return true;
}

void SubmitSubCover(Worker* w, const int* sub_cols, int count) {
  std::vector<CoreCol>& cols = w->scratch_cover;
  cols.clear();
  w->node.AddTaken(&cols);
  const Subproblem& sub = w->node.sub();
  for (int t = 0; t < count; t++) cols.push_back(sub.col_id[SubCol(sub_cols[t])]);
  SubmitCover(w, cols, CoreCost(w->shared.core, cols));
}

bool SubmitDecidedWhenWhole(Worker* w, std::size_t fixed_from) {
  std::vector<CoreCol> cols;
  w->node.AddTaken(&cols);
  const Subproblem& sub = w->node.sub();
  IndexedVector<SubRow, int> rows_left(sub.row_id.size(), 0);
  int uncovered = sub.num_rows();
  const std::vector<Decision>& decided = w->node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    if (!decided[t].taken) continue;
    const CoreCol col = decided[t].col();
    cols.push_back(col);
    const SubCol j = w->node.SubColumn(col);
    for (const int* row = sub.begin(j); row != sub.end(j); ++row) {
      if (rows_left[SubRow(*row)]++ == 0) uncovered--;
    }
  }
  if (uncovered != 0) return false;
  SubmitCover(w, cols, CoreCost(w->shared.core, cols));
  return true;
}

DualOutcome BoundWithCovers(Worker* w, BoundKind kind, void (*between_steps)(Worker*)) {
  SearchShared* s = &w->shared;
  const Incumbent& incumbent = s->incumbent;
  const Subproblem& sub = w->node.sub();
  // No cover yet: one from the starting multipliers gives the steps a
  // target.
  if (!incumbent.has_cover()) SubmitGreedyCover(w, w->bounder.u().data(), nullptr);
  DualRun& run =
      w->bounder.Begin(kind, sub, incumbent.cutoff(), incumbent.target(), &s->stop);
  while (run.Next() == DualRun::Event::kBetter) {
    CoverAtBetterBound(w, run);
    if (between_steps != nullptr) between_steps(w);
  }
  const DualOutcome outcome = run.outcome();
  CoverAfterRun(w, outcome);
  return outcome;
}

void BoundByLpWithCovers(Worker* w, DualOutcome* outcome) {
  NodeBounder& bounder = w->bounder;
  if (!bounder.HasLp()) return;
  double value = 0.0;
  double margin = 0.0;
  if (!bounder.SolveLp(w->node, &w->shared.stop, &value, &margin)) return;
  SubmitLpCover(w, w->node.sub().View(), bounder.lp_x().data(), bounder.lp_y().data(),
                bounder.lp_reduced_cost());
  bounder.TakeLpIfBetter(value, margin, w->shared.incumbent.cutoff(), outcome);
}

std::vector<CoreCol> GreedyCoverColumns(Worker* w) {
  NodeBounder& bounder = w->bounder;
  const Subproblem& sub = w->node.sub();
  const DualProblem problem = sub.View();
  PricingSet view{problem, nullptr, bounder.rc().data()};
  if (bounder.Priced(sub)) view = bounder.PricingSetOf(problem, bounder.rc().data());
  std::vector<CoreCol> cols;
  int count = 0;
  if (GreedyCover(view.problem, bounder.u().data(), view.reduced_cost, &w->greedy, &count) ==
      HUGE_VAL) {
    return cols;
  }
  for (int col : w->greedy.order) {
    if (!w->greedy.taken[col]) continue;
    cols.push_back(sub.col_id[SubCol(view.cols != nullptr ? view.cols[col] : col)]);
  }
  return cols;
}

}  // namespace covsolve::internal
