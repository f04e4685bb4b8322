#include "lagrange/dual_bound.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "problem/memory.h"

namespace {

// Per term and unit of magnitude: twice the unit roundoff 2^-53, that is
// twice the first-order error bound of a double sum (see the header).
constexpr double kMarginFactor = DBL_EPSILON;

// One evaluation: reduced costs, L(u), the rounding margin, and the count
// of Lagrangian columns (rc < 0) over each row.
struct Evaluation {
  double value;
  double margin;
};

Evaluation Evaluate(const TDualProblem& problem, const double* u, double* reduced_cost) {
  double value = problem.FixedCost;
  double magnitude = std::fabs(problem.FixedCost);
  for (int i = 0; i < problem.NumRow; i++) {
    value += u[i];
    magnitude += u[i];
  }
  const std::size_t* start = problem.ColStart;
  const int* rows = problem.ColRow;
  for (int j = 0; j < problem.NumCol; j++) {
    double rc = problem.Cost[j];
    for (std::size_t k = start[j]; k < start[j + 1]; k++) rc -= u[rows[k]];
    reduced_cost[j] = rc;
    if (rc < 0.0) {
      value += rc;
      // The cost, the multipliers subtracted (cost - rc) and rc itself.
      magnitude += std::fabs(problem.Cost[j]) + std::fabs(problem.Cost[j] - rc) - rc;
    }
  }
  const double terms = static_cast<double>(problem.NumRow) + problem.NumCol + problem.LongestColumn + 2;
  return {value, terms * kMarginFactor * magnitude};
}

}  // namespace

bool InitDualWorkspace(TDualWorkspace* workspace, int rows, int cols) {
  *workspace = TDualWorkspace{};
  workspace->ReducedCost = TryNewArray<double>(cols);
  workspace->Subgradient = TryNewArray<double>(rows);
  workspace->Best = TryNewArray<double>(rows);
  workspace->Cover = TryNewArray<int>(rows);
  workspace->RowRoom = rows;
  workspace->ColRoom = cols;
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

void RunDual(const TDualProblem& problem, const TDualSettings& settings, double* u,
             double* reduced_cost, TDualWorkspace* workspace, const TDualListener* listener,
             TDualOutcome* outcome) {
  const int m = problem.NumRow;
  double* rc = workspace->ReducedCost;
  double* g = workspace->Subgradient;
  double* best_u = workspace->Best;
  int* cover = workspace->Cover;
  *outcome = TDualOutcome{};
  outcome->bound = -HUGE_VAL;
  double factor = settings.step_factor;
  int stall = 0;
  bool best_exact = false;
  std::memcpy(best_u, u, sizeof(double) * static_cast<std::size_t>(m));

  for (int iteration = 0; iteration < settings.max_iterations; iteration++) {
    if (listener != nullptr && listener->should_stop != nullptr && iteration > 0 &&
        listener->should_stop(listener->context)) {
      outcome->stopped = true;
      break;
    }
    outcome->iterations = iteration + 1;
    const Evaluation evaluation = Evaluate(problem, u, rc);

    // The subgradient at the Lagrangian solution (the columns with rc < 0):
    // 1 minus how often they cover the row; a row whose multiplier is 0
    // and that is covered more than once keeps 0, since the step could not
    // lower it.
    std::memset(cover, 0, sizeof(int) * static_cast<std::size_t>(m));
    for (int j = 0; j < problem.NumCol; j++) {
      if (!(rc[j] < 0.0)) continue;
      for (std::size_t k = problem.ColStart[j]; k < problem.ColStart[j + 1]; k++) cover[problem.ColRow[k]]++;
    }
    double norm = 0.0;
    for (int i = 0; i < m; i++) {
      double component = 1.0 - cover[i];
      if (component < 0.0 && u[i] <= 0.0) component = 0.0;
      g[i] = component;
      norm += component * component;
    }

    if (evaluation.value > outcome->bound) {
      outcome->bound = evaluation.value;
      outcome->margin = evaluation.margin;
      std::memcpy(best_u, u, sizeof(double) * static_cast<std::size_t>(m));
      stall = 0;
      // With a zero norm every row is covered, those with a positive
      // multiplier exactly once: the Lagrangian solution is a cover, and
      // its cost is L(u).
      best_exact = norm == 0.0;
      if (listener != nullptr && listener->on_better != nullptr) {
        listener->on_better(listener->context, u, rc, evaluation.value);
      }
      if (evaluation.value - evaluation.margin > settings.cutoff) {
        outcome->cut_off = true;
        break;
      }
      if (best_exact) break;
    } else if (++stall >= settings.stall_limit) {
      factor /= 2.0;
      stall = 0;
      if (factor < settings.min_step_factor) break;
    }
    if (norm == 0.0) break;

    double gap = settings.target - evaluation.value;
    // A target already reached still asks for a small step up.
    if (!(gap > 0.0)) gap = 1e-3 * (1.0 + std::fabs(evaluation.value));
    const double step = factor * gap / norm;
    for (int i = 0; i < m; i++) {
      const double moved = u[i] + step * g[i];
      u[i] = moved > 0.0 ? moved : 0.0;
    }
  }
  std::memcpy(u, best_u, sizeof(double) * static_cast<std::size_t>(m));
  double margin = 0.0;
  EvaluateDual(problem, u, reduced_cost, &margin);
  outcome->exact = best_exact;
}
