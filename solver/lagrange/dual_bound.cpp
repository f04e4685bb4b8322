#include "lagrange/dual_bound.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "classic/memory.h"

namespace {

// Twice the unit roundoff 2^-53: twice the first-order error bounds (see
// the header).
constexpr double kMarginFactor = DBL_EPSILON;

struct Evaluation {
  double value;
  double margin;
};

// One evaluation: the reduced costs, L(u) and its rounding margin.
Evaluation Evaluate(const TDualProblem& problem, const double* u, double* reduced_cost) {
  double value = problem.FixedCost;
  double magnitude = std::fabs(problem.FixedCost);
  for (int i = 0; i < problem.NumRow; i++) {
    value += u[i];
    magnitude += u[i];
  }
  const std::size_t* start = problem.ColStart;
  const int* rows = problem.ColRow;
  double terms = 1.0 + problem.NumRow;
  double column_errors = 0.0;  // the delta(j) of the columns whose rc(j) may be too high
  for (int j = 0; j < problem.NumCol; j++) {
    const double cost = problem.Cost[j];
    double rc = cost;
    for (std::size_t k = start[j]; k < start[j + 1]; k++) rc -= u[rows[k]];
    reduced_cost[j] = rc;
    // cost - rc is the sum of the multipliers subtracted, to first order.
    const double delta = static_cast<double>(start[j + 1] - start[j]) * kMarginFactor *
                         (std::fabs(cost) + std::fabs(cost - rc));
    if (rc < delta) column_errors += delta;
    if (rc < 0.0) {
      value += rc;
      magnitude -= rc;
      terms += 1.0;
    }
  }
  return {value, terms * kMarginFactor * magnitude + column_errors};
}

}  // namespace

bool InitDualWorkspace(TDualWorkspace* workspace, int rows, int cols) {
  *workspace = TDualWorkspace{};
  workspace->ReducedCost = TryNewArray<double>(cols);
  workspace->Subgradient = TryNewArray<double>(rows);
  workspace->Best = TryNewArray<double>(rows);
  workspace->Cover = TryNewArray<int>(rows);
  const bool ok = workspace->ReducedCost && workspace->Subgradient && workspace->Best &&
                  workspace->Cover;
  if (!ok) FreeDualWorkspace(workspace);
  return ok;
}

void FreeDualWorkspace(TDualWorkspace* workspace) {
  std::free(workspace->ReducedCost);
  std::free(workspace->Subgradient);
  std::free(workspace->Best);
  std::free(workspace->Cover);
  *workspace = TDualWorkspace{};
}

double EvaluateDual(const TDualProblem& problem, const double* u, double* reduced_cost,
                    double* margin) {
  const Evaluation evaluation = Evaluate(problem, u, reduced_cost);
  *margin = evaluation.margin;
  return evaluation.value;
}

namespace {

// The subgradient at the Lagrangian solution (the columns with rc < 0): 1
// minus how often they cover the row; a row whose multiplier is 0 and that
// is covered more than once keeps 0, since the step could not lower it.
// Returns its squared norm.
double Subgradient(const TDualProblem& problem, const double* u, const double* rc,
                   TDualWorkspace* workspace) {
  const int m = problem.NumRow;
  int* cover = workspace->Cover;
  double* g = workspace->Subgradient;
  std::memset(cover, 0, sizeof(int) * static_cast<std::size_t>(m));
  for (int j = 0; j < problem.NumCol; j++) {
    if (!(rc[j] < 0.0)) continue;
    for (std::size_t k = problem.ColStart[j]; k < problem.ColStart[j + 1]; k++) {
      cover[problem.ColRow[k]]++;
    }
  }
  double norm = 0.0;
  for (int i = 0; i < m; i++) {
    double component = 1.0 - cover[i];
    if (component < 0.0 && u[i] <= 0.0) component = 0.0;
    g[i] = component;
    norm += component * component;
  }
  return norm;
}

// One step: u moves by factor * (target - value) / norm along the
// subgradient and is projected onto u >= 0.
void Step(int rows, double factor, double target, double value, double norm, const double* g,
          double* u) {
  double gap = target - value;
  // A target already reached still asks for a small step up.
  if (!(gap > 0.0)) gap = 1e-3 * (1.0 + std::fabs(value));
  const double step = factor * gap / norm;
  for (int i = 0; i < rows; i++) {
    const double moved = u[i] + step * g[i];
    u[i] = moved > 0.0 ? moved : 0.0;
  }
}

}  // namespace

void RunDual(const TDualProblem& problem, const TDualSettings& settings, double* u,
             double* reduced_cost, TDualWorkspace* workspace, const TDualListener* listener,
             TDualOutcome* outcome) {
  const std::size_t row_bytes = sizeof(double) * static_cast<std::size_t>(problem.NumRow);
  double* rc = workspace->ReducedCost;
  double* best_u = workspace->Best;
  *outcome = TDualOutcome{};
  outcome->bound = -HUGE_VAL;
  double factor = settings.step_factor;
  int stall = 0;
  std::memcpy(best_u, u, row_bytes);

  for (int iteration = 0; iteration < settings.max_iterations; iteration++) {
    if (listener != nullptr && listener->should_stop != nullptr && iteration > 0 &&
        listener->should_stop(listener->context)) {
      outcome->stopped = true;
      break;
    }
    const Evaluation evaluation = Evaluate(problem, u, rc);
    const double norm = Subgradient(problem, u, rc, workspace);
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
        listener->on_better(listener->context, u, rc);
      }
      if (evaluation.value - evaluation.margin > *settings.cutoff) {
        outcome->cut_off = true;
        break;
      }
    } else if (++stall >= settings.stall_limit) {
      factor /= 2.0;
      stall = 0;
      if (factor < settings.min_step_factor) break;
    }
    if (exact) break;
    Step(problem.NumRow, factor, *settings.target, evaluation.value, norm,
         workspace->Subgradient, u);
  }
  std::memcpy(u, best_u, row_bytes);
  double margin = 0.0;
  EvaluateDual(problem, u, reduced_cost, &margin);
}
