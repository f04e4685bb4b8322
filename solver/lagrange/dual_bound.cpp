#include "lagrange/dual_bound.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "lagrange/pricing_set.h"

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
    // same sums): with four, the loop's speed hung on where it fell in the
    // program (docs/design.md, "Bounds").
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

// The same, into *value and *margin.
void Evaluate(const DualProblem& problem, const double* u, double* reduced_cost, int* cover,
              double* value, double* margin) {
  const Evaluation evaluation = Evaluate(problem, u, reduced_cost, cover);
  *value = evaluation.value;
  *margin = evaluation.margin;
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

// The stop is asked every kStopCheckEvery steps: the question reads the
// clock, which on small instances costs as much as a step.
constexpr int kStopCheckEvery = 8;

bool ShouldStop(const DualSettings& settings, int iteration) {
  return iteration > 0 && iteration % kStopCheckEvery == 0 && settings.stop != nullptr &&
         settings.stop->Stopped();
}

}  // namespace

DualRun::DualRun(const DualProblem& problem, const DualSettings& settings, double* u,
                 double* reduced_cost, DualWorkspace* workspace)
    : problem_(problem),
      settings_(settings),
      priced_(settings.priced_per_row > 0 && settings.pricing_interval > 0),
      u_(u),
      reduced_cost_(reduced_cost),
      rc_(workspace->reduced_cost.data()),
      best_u_(workspace->best.data()),
      workspace_(workspace),
      factor_(settings.step_factor) {
  outcome_.bound = -HUGE_VAL;
  std::memcpy(best_u_, u_, sizeof(double) * static_cast<std::size_t>(problem_.num_rows));
}

DualRun::Event DualRun::Next() {
  Flow flow = Flow::kContinue;
  switch (phase_) {
    case Phase::kEnded:
      return Event::kEnded;
    case Phase::kAfterBetter:
      phase_ = Phase::kRunning;
      flow = AfterBetter();
      break;
    case Phase::kAfterPricedBetter:
      phase_ = Phase::kRunning;
      flow = EndsAfterPricing(true) ? Flow::kEnd : PricedRest();
      break;
    case Phase::kAfterLastBetter:
      phase_ = Phase::kRunning;
      CutOffByLast();
      return Finish();
    case Phase::kRunning:
      break;
  }
  while (flow == Flow::kContinue) flow = priced_ ? PricedIteration() : Iteration();
  if (flow == Flow::kPause) return Event::kBetter;
  if (priced_ && !priced_last_ && !outcome_.cut_off && !outcome_.stopped) {
    // The steps over the pricing set ended since the last pricing: a last full
    // evaluation at the multipliers reached, which may be a bound too.
    Price();
    if (TakeIfBetter()) {
      better_set_ = nullptr;
      if (settings_.pause_on_better) {
        phase_ = Phase::kAfterLastBetter;
        return Event::kBetter;
      }
      CutOffByLast();
    }
  }
  return Finish();
}

// The first steps of an iteration, shared by both kinds of run: false
// when the run is to end (stopped, or hopeless).
bool DualRun::Goes() {
  if (iteration_ >= settings_.max_iterations) return false;
  if (ShouldStop(settings_, iteration_)) {
    outcome_.stopped = true;
    return false;
  }
  return !Hopeless(settings_, iteration_, outcome_.bound, &window_start_);
}

// Takes the evaluation at hand (value_, margin_, exact_) as the best bound
// when it is one; true when it was.
bool DualRun::TakeIfBetter() {
  if (!(value_ > outcome_.bound || (exact_ && value_ >= outcome_.bound))) return false;
  outcome_.bound = value_;
  outcome_.margin = margin_;
  outcome_.exact = exact_;
  std::memcpy(best_u_, u_, sizeof(double) * static_cast<std::size_t>(problem_.num_rows));
  return true;
}

DualRun::Flow DualRun::Iteration() {
  if (!Goes()) return Flow::kEnd;
  Evaluate(problem_, u_, rc_, workspace_->cover.data(), &value_, &margin_);
  norm_ = Subgradient(problem_, u_, workspace_);
  // With a zero norm every row is covered, those with a positive
  // multiplier exactly once: the Lagrangian solution is a cover whose
  // cost is the true L(u), so no bound can exceed it and the run is over.
  exact_ = norm_ == 0.0;
  if (TakeIfBetter()) {
    stall_ = 0;
    better_set_ = nullptr;
    if (settings_.pause_on_better) {
      phase_ = Phase::kAfterBetter;
      return Flow::kPause;
    }
    return AfterBetter();
  }
  if (++stall_ >= settings_.stall_limit) {
    factor_ /= 2.0;
    stall_ = 0;
    if (factor_ < settings_.min_step_factor) return Flow::kEnd;
  }
  return Moves();
}

DualRun::Flow DualRun::AfterBetter() {
  if (value_ - margin_ > Cutoff(settings_)) {
    outcome_.cut_off = true;
    return Flow::kEnd;
  }
  return Moves();
}

DualRun::Flow DualRun::Moves() {
  if (exact_) return Flow::kEnd;
  Step(problem_.num_rows, factor_, Target(settings_), value_, norm_,
       workspace_->subgradient.data(), u_);
  iteration_++;
  return Flow::kContinue;
}

// A full evaluation, and the pricing set of its reduced costs (lagrange/
// pricing_set.h), built first so that a cover can be built from it.
void DualRun::Price() {
  Evaluate(problem_, u_, rc_, workspace_->cover.data(), &value_, &margin_);
  exact_ = Subgradient(problem_, u_, workspace_) == 0.0;
  priced_last_ = true;
}

// The run with a pricing set: the steps over the set, every
// pricing_interval of them a full evaluation, which alone is a bound, and
// a new set from its reduced costs. The step factor follows the set's
// values, the quantity the steps move.
DualRun::Flow DualRun::PricedIteration() {
  if (!Goes()) return Flow::kEnd;
  if (iteration_ % settings_.pricing_interval == 0) {
    Price();
    BuildPricingSet(problem_, rc_, settings_.priced_per_row, workspace_);
    pricing_problem_ = PricingSetView(problem_, *workspace_);
    seen_ = PricingSet{pricing_problem_, workspace_->pricing_cols.data(), workspace_->pricing_reduced_cost.data()};
    const bool better = TakeIfBetter();
    if (better) {
      better_set_ = &seen_;
      if (settings_.pause_on_better) {
        phase_ = Phase::kAfterPricedBetter;
        return Flow::kPause;
      }
    }
    if (EndsAfterPricing(better)) return Flow::kEnd;
  }
  return PricedRest();
}

// After a full evaluation: true when the run is to end, its bound (when
// it was `better`) cutting the node off, or its Lagrangian solution
// covering every row.
bool DualRun::EndsAfterPricing(bool better) {
  if (better && value_ - margin_ > Cutoff(settings_)) {
    outcome_.cut_off = true;
    return true;
  }
  return exact_;
}

DualRun::Flow DualRun::PricedRest() {
  double* priced_rc = workspace_->pricing_reduced_cost.data();
  double priced_value = 0.0;
  double priced_margin = 0.0;
  Evaluate(pricing_problem_, u_, priced_rc, workspace_->cover.data(), &priced_value, &priced_margin);
  const double norm = Subgradient(pricing_problem_, u_, workspace_);
  if (priced_value > best_priced_value_) {
    best_priced_value_ = priced_value;
    stall_ = 0;
  } else if (++stall_ >= settings_.stall_limit) {
    factor_ /= 2.0;
    stall_ = 0;
    if (factor_ < settings_.min_step_factor) return Flow::kEnd;
  }
  // The set's Lagrangian solution covers every row: only a full
  // pricing can tell whether it is the instance's too.
  if (norm == 0.0) return Flow::kEnd;
  Step(problem_.num_rows, factor_, Target(settings_), priced_value, norm,
       workspace_->subgradient.data(), u_);
  priced_last_ = false;
  iteration_++;
  return Flow::kContinue;
}

void DualRun::CutOffByLast() {
  if (value_ - margin_ > Cutoff(settings_)) outcome_.cut_off = true;
}

// The best multipliers back in u, with their reduced costs.
DualRun::Event DualRun::Finish() {
  phase_ = Phase::kEnded;
  std::memcpy(u_, best_u_, sizeof(double) * static_cast<std::size_t>(problem_.num_rows));
  double margin = 0.0;
  EvaluateDual(problem_, u_, reduced_cost_, &margin);
  return Event::kEnded;
}

void RunDual(const DualProblem& problem, const DualSettings& settings, double* u,
             double* reduced_cost, DualWorkspace* workspace, DualOutcome* outcome) {
  DualSettings whole = settings;
  whole.pause_on_better = false;
  DualRun run(problem, whole, u, reduced_cost, workspace);
  run.Next();
  *outcome = run.outcome();
}

}  // namespace covsolve::internal
