#include "lagrange/dual_bound.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "lagrange/pricing_core.h"

namespace covsolve::internal {
namespace {

// Twice the unit roundoff 2^-53: twice the first-order error bounds (see
// the header).
constexpr double kMarginFactor = DBL_EPSILON;

struct Evaluation {
  double value;
  double margin;
};

// One evaluation: the reduced costs, L(u) and its rounding margin. With
// `cover`, also how many columns of the Lagrangian solution (rc < 0) cover
// each row, counted while the column's rows are at hand.
Evaluation Evaluate(const DualProblem& problem, const double* u, double* reduced_cost,
                    int* cover = nullptr) {
  if (cover != nullptr) {
    std::memset(cover, 0, sizeof(int) * static_cast<std::size_t>(problem.num_rows));
  }
  double value = problem.fixed_cost;
  double magnitude = std::fabs(problem.fixed_cost);
  for (int i = 0; i < problem.num_rows; i++) {
    value += u[i];
    magnitude += u[i];
  }
  const std::size_t* start = problem.col_start;
  const int* rows = problem.col_rows;
  double terms = 1.0 + problem.num_rows;
  double column_errors = 0.0;  // the delta(j) of the columns whose rc(j) may be too high
  for (int j = 0; j < problem.num_cols; j++) {
    const double cost = problem.cost[j];
    // The multipliers of the column's rows, in four partial sums that do
    // not wait on each other (the rounding bound is that of any order):
    // the k-th of its n rows goes to sum k mod 4, but the last n mod 4,
    // which go to the first. Eight rows a turn of the loop, not four (the
    // same sums): with four, where the loop fell in the code changed its
    // speed by 5 % (a change elsewhere that moved it by 176 bytes made a
    // search of the NRF shape 1.04 times as long); with eight, moves of 64
    // to 240 bytes changed it by 1 % at most.
    const int* row = rows + start[j];
    const int* const end = rows + start[j + 1];
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (; end - row >= 8; row += 8) {
      s0 += u[row[0]];
      s1 += u[row[1]];
      s2 += u[row[2]];
      s3 += u[row[3]];
      s0 += u[row[4]];
      s1 += u[row[5]];
      s2 += u[row[6]];
      s3 += u[row[7]];
    }
    if (end - row >= 4) {
      s0 += u[row[0]];
      s1 += u[row[1]];
      s2 += u[row[2]];
      s3 += u[row[3]];
      row += 4;
    }
    for (; row != end; ++row) s0 += u[*row];
    const double sum = (s0 + s1) + (s2 + s3);
    const double rc = cost - sum;
    reduced_cost[j] = rc;
    const double delta =
        static_cast<double>(start[j + 1] - start[j]) * kMarginFactor * (std::fabs(cost) + sum);
    if (rc < delta) column_errors += delta;
    if (rc < 0.0) {
      value += rc;
      magnitude -= rc;
      terms += 1.0;
      if (cover != nullptr) {
        for (std::size_t k = start[j]; k < start[j + 1]; k++) cover[rows[k]]++;
      }
    }
  }
  return {value, terms * kMarginFactor * magnitude + column_errors};
}

}  // namespace

DualWorkspace::DualWorkspace(int rows, int cols)
    : reduced_cost(static_cast<std::size_t>(cols)),
      subgradient(static_cast<std::size_t>(rows)),
      best(static_cast<std::size_t>(rows)),
      cover(static_cast<std::size_t>(rows)) {}

double EvaluateDual(const DualProblem& problem, const double* u, double* reduced_cost,
                    double* margin) {
  const Evaluation evaluation = Evaluate(problem, u, reduced_cost);
  *margin = evaluation.margin;
  return evaluation.value;
}

namespace {

// The loops over the rows below run in vector lanes: where the processor
// has AVX2 (a clone of each function for it, chosen when the program is
// loaded) four doubles at a time, else two. AVX2 alone, without fused
// multiply-adds, which would round a step's moves otherwise: the clones
// compute the same values. The choice at load time needs the GNU C
// library's indirect functions, which ThreadSanitizer's runtime does not
// survive (its programs crash before main): no clones there.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define COVSOLVE_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define COVSOLVE_THREAD_SANITIZER
#endif
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(COVSOLVE_THREAD_SANITIZER) && \
    defined(__has_attribute)
#if __has_attribute(target_clones)
#define COVSOLVE_ROW_LOOPS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef COVSOLVE_ROW_LOOPS
#define COVSOLVE_ROW_LOOPS
#endif

// The subgradient at the Lagrangian solution (the columns with rc < 0),
// from how often they cover each row (workspace->cover, as Evaluate counts
// it): 1 minus that; a row whose multiplier is 0 and that is covered more
// than once keeps 0, since the step could not lower it. Returns its
// squared norm.
COVSOLVE_ROW_LOOPS double Subgradient(const DualProblem& problem, const double* u,
                                      DualWorkspace* workspace) {
  const int m = problem.num_rows;
  const int* cover = workspace->cover.data();
  double* g = workspace->subgradient.data();
  // Without branches, since whether a row is covered once, never or more
  // often follows no pattern to predict; in vector lanes.
  for (int i = 0; i < m; i++) {
    const double over = 1.0 - static_cast<double>(cover[i]);
    const double raised = over > 0.0 ? over : 0.0;
    g[i] = u[i] > 0.0 ? over : raised;
  }
  // The components are whole numbers, so their squares add up exactly
  // in any order (while the sum stays below 2^53: a thousand rows each
  // covered a million times over): the lanes may each keep a partial sum.
  double norm = 0.0;
#pragma omp simd reduction(+ : norm)
  for (int i = 0; i < m; i++) norm += g[i] * g[i];
  return norm;
}

double Cutoff(const DualSettings& settings) {
  return settings.cutoff->load(std::memory_order_relaxed);
}
double Target(const DualSettings& settings) {
  return settings.target->load(std::memory_order_relaxed);
}

// One step: u moves by factor * (target - value) / norm along the
// subgradient and is projected onto u >= 0.
COVSOLVE_ROW_LOOPS void Step(int rows, double factor, double target, double value, double norm,
                             const double* g, double* u) {
  double gap = target - value;
  // A target already reached still asks for a small step up.
  if (!(gap > 0.0)) gap = 1e-3 * (1.0 + std::fabs(value));
  const double step = factor * gap / norm;
  for (int i = 0; i < rows; i++) {
    const double moved = u[i] + step * g[i];
    u[i] = moved > 0.0 ? moved : 0.0;
  }
}

// True when the bound, rising at the pace of the last window of steps
// over all the steps left, would still not pass the cutoff (see
// DualSettings::give_up_window). `window_start` is the bound when the
// window began; it moves on to the current one.
bool Hopeless(const DualSettings& settings, int iteration, double bound, double* window_start) {
  if (settings.give_up_window <= 0 || iteration == 0 || iteration % settings.give_up_window != 0) {
    return false;
  }
  const double rise = bound - *window_start;
  *window_start = bound;
  if (!(Cutoff(settings) < HUGE_VAL) || !(rise >= 0.0)) return false;
  const double windows_left =
      static_cast<double>(settings.max_iterations - iteration) / settings.give_up_window;
  return bound + rise * windows_left <= Cutoff(settings);
}

// The listener is asked whether to stop every kStopCheckEvery steps: the
// question reads the clock and may take a lock, which on small instances
// cost as much as a step.
constexpr int kStopCheckEvery = 8;

bool ShouldStop(const DualListener* listener, int iteration) {
  return iteration > 0 && iteration % kStopCheckEvery == 0 && listener != nullptr &&
         listener->should_stop != nullptr && listener->should_stop(listener->context);
}

// Takes the full evaluation `evaluation` at `u` (with its reduced costs
// `rc`; `exact` when its Lagrangian solution covers every row) as the best
// bound when it is. Returns true when the run is to end: its bound cuts
// the node off, or it is exact.
bool TakeFullEvaluation(const DualProblem& problem, const DualSettings& settings,
                        const Evaluation& evaluation, bool exact, const double* u,
                        const double* rc, const DualCore* core, double* best_u,
                        const DualListener* listener, DualOutcome* outcome) {
  if (evaluation.value > outcome->bound || (exact && evaluation.value >= outcome->bound)) {
    outcome->bound = evaluation.value;
    outcome->margin = evaluation.margin;
    outcome->exact = exact;
    std::memcpy(best_u, u, sizeof(double) * static_cast<std::size_t>(problem.num_rows));
    if (listener != nullptr && listener->on_better != nullptr) {
      listener->on_better(listener->context, u, rc, core);
    }
    if (evaluation.value - evaluation.margin > Cutoff(settings)) {
      outcome->cut_off = true;
      return true;
    }
  }
  return exact;
}

// The run with a pricing core (lagrange/pricing_core.h): the steps over
// the core, every pricing_interval of them a full evaluation, which alone
// is a bound (and gives the listener its multipliers), and a new core from
// its reduced costs. The step factor follows the core's values, the
// quantity the steps move.
void RunDualWithCore(const DualProblem& problem, const DualSettings& settings, double* u,
                     double* reduced_cost, DualWorkspace* workspace, const DualListener* listener,
                     DualOutcome* outcome) {
  double* rc = workspace->reduced_cost.data();
  double* best_u = workspace->best.data();
  *outcome = DualOutcome{};
  outcome->bound = -HUGE_VAL;
  double factor = settings.step_factor;
  int stall = 0;
  double best_core_value = -HUGE_VAL;
  std::memcpy(best_u, u, sizeof(double) * static_cast<std::size_t>(problem.num_rows));
  DualProblem core{};
  bool priced_last = false;  // the multipliers have not moved since the last pricing
  double window_start = -HUGE_VAL;
  for (int iteration = 0; iteration < settings.max_iterations; iteration++) {
    if (ShouldStop(listener, iteration)) {
      outcome->stopped = true;
      break;
    }
    if (Hopeless(settings, iteration, outcome->bound, &window_start)) break;
    if (iteration % settings.pricing_interval == 0) {
      const Evaluation full = Evaluate(problem, u, rc, workspace->cover.data());
      const bool exact = Subgradient(problem, u, workspace) == 0.0;
      priced_last = true;
      // The core of these reduced costs comes first, so that the listener
      // can build its cover from it.
      BuildPricingCore(problem, rc, settings.core_per_row, workspace);
      core = PricingCoreView(problem, *workspace);
      const DualCore seen{core, workspace->core_cols.data(), workspace->core_reduced_cost.data()};
      if (TakeFullEvaluation(problem, settings, full, exact, u, rc, &seen, best_u, listener,
                             outcome)) {
        break;
      }
    }
    double* core_rc = workspace->core_reduced_cost.data();
    const Evaluation on_core = Evaluate(core, u, core_rc, workspace->cover.data());
    const double norm = Subgradient(core, u, workspace);
    if (on_core.value > best_core_value) {
      best_core_value = on_core.value;
      stall = 0;
    } else if (++stall >= settings.stall_limit) {
      factor /= 2.0;
      stall = 0;
      if (factor < settings.min_step_factor) break;
    }
    // The core's Lagrangian solution covers every row: only a full
    // pricing can tell whether it is the instance's too.
    if (norm == 0.0) break;
    Step(problem.num_rows, factor, Target(settings), on_core.value, norm,
         workspace->subgradient.data(), u);
    priced_last = false;
  }
  if (!priced_last && !outcome->cut_off && !outcome->stopped) {
    const Evaluation full = Evaluate(problem, u, rc, workspace->cover.data());
    const bool exact = Subgradient(problem, u, workspace) == 0.0;
    TakeFullEvaluation(problem, settings, full, exact, u, rc, nullptr, best_u, listener, outcome);
  }
  std::memcpy(u, best_u, sizeof(double) * static_cast<std::size_t>(problem.num_rows));
  double margin = 0.0;
  EvaluateDual(problem, u, reduced_cost, &margin);
}

}  // namespace

void RunDual(const DualProblem& problem, const DualSettings& settings, double* u,
             double* reduced_cost, DualWorkspace* workspace, const DualListener* listener,
             DualOutcome* outcome) {
  if (settings.core_per_row > 0 && settings.pricing_interval > 0) {
    RunDualWithCore(problem, settings, u, reduced_cost, workspace, listener, outcome);
    return;
  }
  const std::size_t row_bytes = sizeof(double) * static_cast<std::size_t>(problem.num_rows);
  double* rc = workspace->reduced_cost.data();
  double* best_u = workspace->best.data();
  *outcome = DualOutcome{};
  outcome->bound = -HUGE_VAL;
  double factor = settings.step_factor;
  int stall = 0;
  std::memcpy(best_u, u, row_bytes);
  double window_start = -HUGE_VAL;

  for (int iteration = 0; iteration < settings.max_iterations; iteration++) {
    if (ShouldStop(listener, iteration)) {
      outcome->stopped = true;
      break;
    }
    if (Hopeless(settings, iteration, outcome->bound, &window_start)) break;
    const Evaluation evaluation = Evaluate(problem, u, rc, workspace->cover.data());
    const double norm = Subgradient(problem, u, workspace);
    // With a zero norm every row is covered, those with a positive
    // multiplier exactly once: the Lagrangian solution is a cover whose
    // cost is the true L(u), so no bound can exceed it and the run is over.
    const bool exact = norm == 0.0;
    if (evaluation.value > outcome->bound || (exact && evaluation.value >= outcome->bound)) {
      outcome->bound = evaluation.value;
      outcome->margin = evaluation.margin;
      outcome->exact = exact;
      std::memcpy(best_u, u, row_bytes);
      stall = 0;
      if (listener != nullptr && listener->on_better != nullptr) {
        listener->on_better(listener->context, u, rc, nullptr);
      }
      if (evaluation.value - evaluation.margin > Cutoff(settings)) {
        outcome->cut_off = true;
        break;
      }
    } else if (++stall >= settings.stall_limit) {
      factor /= 2.0;
      stall = 0;
      if (factor < settings.min_step_factor) break;
    }
    if (exact) break;
    Step(problem.num_rows, factor, Target(settings), evaluation.value, norm,
         workspace->subgradient.data(), u);
  }
  std::memcpy(u, best_u, row_bytes);
  double margin = 0.0;
  EvaluateDual(problem, u, reduced_cost, &margin);
}

}  // namespace covsolve::internal
