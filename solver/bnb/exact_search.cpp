#include "bnb/exact_search.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bnb/search_loop.h"
#include "classic/memory.h"
#include "lagrange/cover_heuristic.h"
#include "lagrange/dual_bound.h"
#include "problem/reduction.h"

// Glossary. The core is what the reduction leaves of the instance; the
// search works on it alone and numbers its rows and columns its own way. A
// node's subproblem is the core less its decisions: the rows that no column
// decided to 1 covers, and the columns that are neither decided nor dropped
// and cover one of those rows, numbered afresh ("sub" rows and columns).

namespace {

using Clock = std::chrono::steady_clock;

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
// Covers are built from every this many improvements of the bound: at the
// root, and in a son's run (where each also ends with one).
constexpr int kRootCoverEvery = 5;
constexpr int kSonCoverEvery = 3;

// Decisions taken at one node: its branching column with the branch value,
// and the columns its own bounding fixed. Blocks chain to the father's and
// are shared by every descendant, so a node holds only what sets it apart
// from its father. An item is column * 2 + value.
struct Decisions {
  Decisions* parent;
  int refs;
  int count;
  int item[1];
};

Decisions* NewDecisions(Decisions* parent, const std::vector<int>& items) {
  const std::size_t bytes = sizeof(Decisions) + sizeof(int) * (items.empty() ? 0 : items.size() - 1);
  Decisions* block = static_cast<Decisions*>(std::malloc(bytes));
  if (block == nullptr) throw std::bad_alloc();
  block->parent = parent;
  block->refs = 1;
  block->count = static_cast<int>(items.size());
  std::copy(items.begin(), items.end(), block->item);
  if (parent != nullptr) parent->refs++;
  return block;
}

void ReleaseDecisions(Decisions* block) {
  while (block != nullptr && --block->refs == 0) {
    Decisions* parent = block->parent;
    std::free(block);
    block = parent;
  }
}

// An open node: bounded, neither pruned nor a leaf, waiting to be expanded.
struct Node {
  double bound;       // proven: every cover below it costs at least this
  Decisions* path;    // its decisions, with its ancestors'
  float* u;           // the multipliers its run ended with, per core row
  int branch;         // the core column its sons decide
  int depth;
  long long id;
};

void FreeNode(Node* node) {
  ReleaseDecisions(node->path);
  std::free(node->u);
  delete node;
}

// Open nodes, the smallest bound first (the deeper, then the later, on
// ties), beside one node held for a dive.
struct OpenNodes {
  std::vector<Node*> heap;
  Node* dive = nullptr;

  static bool Before(const Node* a, const Node* b) {
    if (a->bound != b->bound) return a->bound < b->bound;
    if (a->depth != b->depth) return a->depth > b->depth;
    return a->id > b->id;
  }
  void Push(Node* node) {
    heap.push_back(node);
    std::push_heap(heap.begin(), heap.end(), [](Node* a, Node* b) { return Before(b, a); });
  }
  Node* PopBest() {
    std::pop_heap(heap.begin(), heap.end(), [](Node* a, Node* b) { return Before(b, a); });
    Node* node = heap.back();
    heap.pop_back();
    return node;
  }
  long long Size() const { return static_cast<long long>(heap.size()) + (dive != nullptr ? 1 : 0); }
  bool Empty() const { return heap.empty() && dive == nullptr; }
  double SmallestBound() const {
    double smallest = HUGE_VAL;
    if (!heap.empty()) smallest = heap.front()->bound;
    if (dive != nullptr) smallest = std::min(smallest, dive->bound);
    return smallest;
  }
};

// A node's subproblem, rebuilt from its decisions each time one is bounded.
struct Subproblem {
  std::vector<int> row_id;  // sub row -> core row
  std::vector<int> col_id;  // sub column -> core column
  std::vector<double> cost;
  std::vector<std::size_t> col_start, row_start;
  std::vector<int> col_row, row_col;
  double fixed_cost = 0.0;  // core columns decided to 1
  int longest = 0;
  TDualProblem View() const {
    TDualProblem problem{};
    problem.NumRow = static_cast<int>(row_id.size());
    problem.NumCol = static_cast<int>(col_id.size());
    problem.Cost = cost.data();
    problem.ColStart = col_start.data();
    problem.ColRow = col_row.data();
    problem.RowStart = row_start.data();
    problem.RowCol = row_col.data();
    problem.FixedCost = fixed_cost;
    problem.LongestColumn = longest;
    return problem;
  }
};

struct Search {
  const TSparseInstance* core = nullptr;
  long long taken_cost = 0;  // of the columns the reduction took: core costs leave it out
  const TSolveSettings* settings = nullptr;
  Clock::time_point start;
  Clock::time_point last_progress;

  // Per core column: 0 free, 1 decided to 1, 2 decided to 0 (this node);
  // dropped for good by the root's reduced costs.
  std::vector<unsigned char> state;
  std::vector<unsigned char> dropped;
  std::vector<int> sub_col;       // core column -> sub column, or -1
  std::vector<int> covered;       // per core row: decided columns covering it
  std::vector<int> sub_row;       // core row -> sub row, or -1
  std::vector<int> decided;       // core columns decided at the node being built
  std::vector<int> touched;       // core columns whose state is set
  Subproblem sub;

  std::vector<double> u, rc;
  TDualWorkspace dual{};
  TCoverWorkspace greedy{};

  // The root's bound and reduced costs, which fix columns for the whole
  // search whenever the incumbent improves.
  double root_bound = -HUGE_VAL;
  std::vector<double> root_rc;
  int root_longest = 0;

  bool has_cover = false;
  long long cover_cost = 0;  // core columns only
  std::vector<int> cover;    // core columns
  std::vector<int> scratch_cover;

  OpenNodes open;
  long long nodes = 0;
  long long next_id = 0;
  TSolveStatus stop = TSolveStatus::kOptimal;
  bool stopped = false;
  int root_improvements = 0;
  int son_improvements = 0;
  bool bounded = false;  // the root's run has ended
  long long bound_reported = 0;  // the bound when BoundRose last saw it rise
  Node* expanding = nullptr;  // taken off the open list, until it is freed
  // What the subgradient runs read as they go (TDualSettings): a bound
  // above `cutoff` prunes, and the steps aim at `target`; both follow the
  // incumbent.
  double cutoff = HUGE_VAL;
  double target = 1.0;

  // True when a proven bound (a bound less its margin) shows that nothing
  // below it beats the incumbent.
  bool Beaten(double proven_bound) const {
    return has_cover && CannotImprove(proven_bound, 0.0, static_cast<double>(cover_cost));
  }
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

long long CeilBound(double bound) {
  if (bound >= 9e18) return static_cast<long long>(9e18);
  return static_cast<long long>(std::ceil(bound));
}

// The best proven bound on the core, a whole number: the smallest bound of
// the open nodes and of the node being expanded, or the incumbent's cost
// when that is smaller (nothing open: the search is over). The core's costs are all above 0 (the
// reduction took the others), so 0 bounds it before the root has a bound.
// False when nothing bounds it (no cover and nothing open, which a search
// stopped at once may leave).
bool GlobalBound(const Search& s, long long* bound) {
  *bound = 0;
  if (!s.bounded) return true;
  const double expanding = s.expanding != nullptr ? s.expanding->bound : HUGE_VAL;
  const double smallest = std::min({s.open.SmallestBound(), expanding,
                                    s.has_cover ? static_cast<double>(s.cover_cost) : HUGE_VAL});
  if (smallest == HUGE_VAL) return false;
  *bound = std::max(0LL, CeilBound(smallest));
  return true;
}

void ReportProgress(Search* s, bool force) {
  if (s->settings->on_progress == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (!force && std::chrono::duration<double>(now - s->last_progress).count() <
                    s->settings->progress_interval) {
    return;
  }
  s->last_progress = now;
  TSolveProgress progress{};
  progress.seconds = s->Seconds();
  progress.nodes = s->nodes;
  progress.open_nodes = s->open.Size();
  progress.has_cover = s->has_cover;
  progress.cover_cost = s->cover_cost + s->taken_cost;
  progress.has_bound = GlobalBound(*s, &progress.bound);
  progress.bound += s->taken_cost;
  s->settings->on_progress(s->settings->progress_context, progress);
}

// True when the best proven bound, a whole number, has risen since the
// last time it was asked: the progress is then reported at once, so that a
// plot of the bound against time sees each step.
bool BoundRose(Search* s) {
  long long bound = 0;
  if (!GlobalBound(*s, &bound) || bound <= s->bound_reported) return false;
  s->bound_reported = bound;
  return true;
}

// Checks the limits and the interrupt flag; once one holds it stays so.
// The node limit counts the nodes bounded, the root included, and is
// looked at only between nodes (`between_nodes`): a run once started is
// finished, and the root is always bounded whole.
bool ShouldStop(Search* s, bool between_nodes) {
  if (s->stopped) return true;
  const TSolveSettings& settings = *s->settings;
  if (settings.interrupted != nullptr && *settings.interrupted != 0) {
    s->stop = TSolveStatus::kInterrupted;
  } else if (between_nodes && settings.node_limit >= 0 && s->nodes >= settings.node_limit) {
    s->stop = TSolveStatus::kNodeLimit;
  } else if (settings.time_limit >= 0.0 && s->Seconds() >= settings.time_limit) {
    s->stop = TSolveStatus::kTimeLimit;
  } else {
    ReportProgress(s, between_nodes && BoundRose(s));
    return false;
  }
  s->stopped = true;
  return true;
}

// How far a computed reduced cost may lie from the true one: its column's
// rows are subtracted one by one from the cost, each step rounding by at
// most the unit roundoff times the magnitudes involved (cost and the
// multipliers subtracted, cost - rc); twice that, as for the bound's margin.
double ReducedCostSlack(double cost, double reduced_cost, int longest) {
  return (longest + 2) * DBL_EPSILON * (std::fabs(cost) + std::fabs(cost - reduced_cost));
}

// Columns that the root's bound and reduced costs rule out against the
// incumbent: with them no cover could cost less.
void DropByRootReducedCosts(Search* s) {
  if (!s->has_cover || s->root_rc.empty()) return;
  for (int c = 0; c < s->core->NumCol; c++) {
    if (s->dropped[c] || s->root_rc[c] == HUGE_VAL) continue;
    const double slack =
        ReducedCostSlack(static_cast<double>(s->core->Cost[c]), s->root_rc[c], s->root_longest);
    if (s->Beaten(s->root_bound + s->root_rc[c] - slack)) s->dropped[c] = 1;
  }
}

// Offers a cover of the core (its columns, their cost) to the incumbent.
void OfferCover(Search* s, const std::vector<int>& cols, long long cost) {
  if (s->has_cover && cost >= s->cover_cost) return;
  s->has_cover = true;
  s->cover_cost = cost;
  s->cover = cols;
  s->cutoff = static_cast<double>(cost) - 1.0;
  s->target = static_cast<double>(cost);
  DropByRootReducedCosts(s);
  ReportProgress(s, true);
}

long long CostOf(const Search& s, const std::vector<int>& cols) {
  long long cost = 0;
  for (int c : cols) cost += s.core->Cost[c];
  return cost;
}

// The columns decided to 1 at the node being built, in core numbering.
void AddDecidedToOne(const Search& s, std::vector<int>* cols) {
  for (int c : s.touched) {
    if (s.state[c] == 1) cols->push_back(c);
  }
}

void OfferSubCover(Search* s, const int* sub_cols, int count) {
  std::vector<int>& cols = s->scratch_cover;
  cols.clear();
  AddDecidedToOne(*s, &cols);
  for (int t = 0; t < count; t++) cols.push_back(s->sub.col_id[sub_cols[t]]);
  OfferCover(s, cols, CostOf(*s, cols));
}

void Decide(Search* s, int col, int value) {
  s->state[col] = static_cast<unsigned char>(value == 1 ? 1 : 2);
  s->touched.push_back(col);
  if (value == 1) {
    for (std::size_t k = s->core->ColStart[col]; k < s->core->ColStart[col + 1]; k++) {
      s->covered[s->core->ColRow[k]]++;
    }
  }
}

void ClearNodeState(Search* s) {
  for (int c : s->touched) {
    if (s->state[c] == 1) {
      for (std::size_t k = s->core->ColStart[c]; k < s->core->ColStart[c + 1]; k++) {
        s->covered[s->core->ColRow[k]]--;
      }
    }
    s->state[c] = 0;
  }
  s->touched.clear();
  s->decided.clear();
}

bool IsFree(const Search& s, int col) { return s.state[col] == 0 && !s.dropped[col]; }

// Applies a node's decisions, then takes the only column left to a row
// that has one. Returns false when some row has none.
bool ApplyDecisions(Search* s, const Decisions* path, const std::vector<int>& own) {
  for (const Decisions* block = path; block != nullptr; block = block->parent) {
    for (int t = 0; t < block->count; t++) Decide(s, block->item[t] / 2, block->item[t] % 2);
  }
  for (int item : own) {
    Decide(s, item / 2, item % 2);
    s->decided.push_back(item);
  }
  const TSparseInstance& core = *s->core;
  for (int r = 0; r < core.NumRow; r++) {
    if (s->covered[r] > 0) continue;
    int count = 0;
    int last = -1;
    for (std::size_t k = core.RowStart[r]; k < core.RowStart[r + 1]; k++) {
      const int c = core.RowCol[k];
      if (IsFree(*s, c)) {
        count++;
        last = c;
      }
    }
    if (count == 0) return false;
    if (count == 1) {
      Decide(s, last, 1);
      s->decided.push_back(last * 2 + 1);
    }
  }
  return true;
}

// Builds the compact subproblem of the node whose decisions are applied.
void BuildSubproblem(Search* s) {
  const TSparseInstance& core = *s->core;
  Subproblem& sub = s->sub;
  sub.row_id.clear();
  sub.col_id.clear();
  sub.cost.clear();
  sub.fixed_cost = 0.0;
  for (int c : s->touched) {
    if (s->state[c] == 1) sub.fixed_cost += static_cast<double>(core.Cost[c]);
  }
  for (int r = 0; r < core.NumRow; r++) {
    s->sub_row[r] = -1;
    if (s->covered[r] == 0) {
      s->sub_row[r] = static_cast<int>(sub.row_id.size());
      sub.row_id.push_back(r);
    }
  }
  sub.col_start.assign(1, 0);
  sub.col_row.clear();
  sub.longest = 0;
  for (int c = 0; c < core.NumCol; c++) {
    s->sub_col[c] = -1;
    if (!IsFree(*s, c)) continue;
    const std::size_t before = sub.col_row.size();
    for (std::size_t k = core.ColStart[c]; k < core.ColStart[c + 1]; k++) {
      const int row = s->sub_row[core.ColRow[k]];
      if (row >= 0) sub.col_row.push_back(row);
    }
    const std::size_t length = sub.col_row.size() - before;
    if (length == 0) continue;
    s->sub_col[c] = static_cast<int>(sub.col_id.size());
    sub.col_id.push_back(c);
    sub.cost.push_back(static_cast<double>(core.Cost[c]));
    sub.col_start.push_back(sub.col_row.size());
    sub.longest = std::max(sub.longest, static_cast<int>(length));
  }
  const int rows = static_cast<int>(sub.row_id.size());
  sub.row_start.assign(static_cast<std::size_t>(rows) + 1, 0);
  for (int row : sub.col_row) sub.row_start[row + 1]++;
  for (int r = 0; r < rows; r++) sub.row_start[r + 1] += sub.row_start[r];
  sub.row_col.resize(sub.col_row.size());
  std::vector<std::size_t> fill(sub.row_start.begin(), sub.row_start.end() - 1);
  for (int j = 0; j < static_cast<int>(sub.col_id.size()); j++) {
    for (std::size_t k = sub.col_start[j]; k < sub.col_start[j + 1]; k++) {
      sub.row_col[fill[sub.col_row[k]]++] = j;
    }
  }
}

struct Listener {
  Search* search;
  bool root;
};

void OnBetter(void* context, const double* u, const double* reduced_cost) {
  Listener* listener = static_cast<Listener*>(context);
  Search* s = listener->search;
  if (!listener->root && (s->son_improvements++ % kSonCoverEvery) != 0) return;
  if (listener->root && (s->root_improvements++ % kRootCoverEvery) != 0) return;
  int count = 0;
  const double cost = GreedyCover(s->sub.View(), u, reduced_cost, &s->greedy, &count);
  if (cost < HUGE_VAL) OfferSubCover(s, s->greedy.Chosen, count);
}

bool OnShouldStop(void* context) {
  return ShouldStop(static_cast<Listener*>(context)->search, false);
}

// Bounds the node whose subproblem is built, from the multipliers in s->u
// (per sub row). Offers the covers it meets. Returns the outcome.
TDualOutcome BoundSubproblem(Search* s, bool root) {
  const TDualProblem problem = s->sub.View();
  TDualSettings settings{};
  settings.max_iterations = root ? kRootIterations : kSonIterations;
  settings.step_factor = root ? kRootStepFactor : kSonStepFactor;
  settings.min_step_factor = kMinStepFactor;
  settings.stall_limit = root ? kRootStallLimit : kSonStallLimit;
  settings.cutoff = &s->cutoff;
  settings.target = &s->target;
  if (!s->has_cover) {
    // No cover yet: one from the starting multipliers gives the steps a
    // target.
    int count = 0;
    const double cost = GreedyCover(problem, s->u.data(), nullptr, &s->greedy, &count);
    if (cost < HUGE_VAL) OfferSubCover(s, s->greedy.Chosen, count);
  }
  Listener listener{s, root};
  TDualListener hooks{OnBetter, OnShouldStop, &listener};
  TDualOutcome outcome{};
  RunDual(problem, settings, s->u.data(), s->rc.data(), &s->dual, &hooks, &outcome);
  if (outcome.exact) {
    // The Lagrangian solution covers the subproblem, and its cost is the
    // true bound: the cheapest cover below this node. Its cost is added up
    // in whole numbers here; the node is then pruned against it, unless
    // the bound's margin is too wide to tell.
    std::vector<int> lagrangian;
    for (int j = 0; j < problem.NumCol; j++) {
      if (s->rc[j] < 0.0) lagrangian.push_back(j);
    }
    OfferSubCover(s, lagrangian.data(), static_cast<int>(lagrangian.size()));
  } else if (!outcome.cut_off && !outcome.stopped) {
    int count = 0;
    // RunDual leaves the reduced costs at the final multipliers.
    const double cost = GreedyCover(problem, s->u.data(), s->rc.data(), &s->greedy, &count);
    if (cost < HUGE_VAL) OfferSubCover(s, s->greedy.Chosen, count);
  }
  return outcome;
}

// Fixes columns of the node's subproblem by its bound and reduced costs:
// to 0 when taking the column would lift the bound past the cutoff, to 1
// when leaving it out would.
void FixByReducedCosts(Search* s, double bound) {
  if (!s->has_cover) return;
  for (int j = 0; j < static_cast<int>(s->sub.col_id.size()); j++) {
    const int col = s->sub.col_id[j];
    if (s->dropped[col]) continue;  // by a cover found during the node's own run
    const double slack = ReducedCostSlack(s->sub.cost[j], s->rc[j], s->sub.longest);
    if (s->Beaten(bound + s->rc[j] - slack)) {
      s->decided.push_back(col * 2);
    } else if (s->rc[j] < 0.0 && s->Beaten(bound - s->rc[j] - slack)) {
      s->decided.push_back(col * 2 + 1);
    }
  }
}

// The branching column: among the rows of the node's subproblem, the one
// with the fewest free columns (neither fixed just now nor dropped during
// the node's run), and of these the one
// with the smallest reduced cost. Its son with the column decided to 1
// comes first. -1 when no free column is left. Measured against the free
// column of smallest reduced cost over the whole subproblem and against the
// column whose Lagrangian share is nearest one half: 2 to 5 times fewer
// sons on sets 6 and the larger random shapes.
int BranchColumn(const Search& s, std::size_t fixed_from) {
  const Subproblem& sub = s.sub;
  std::vector<unsigned char> fixed_now(sub.col_id.size(), 0);
  for (std::size_t j = 0; j < sub.col_id.size(); j++) fixed_now[j] = s.dropped[sub.col_id[j]];
  for (std::size_t t = fixed_from; t < s.decided.size(); t++) {
    const int j = s.sub_col[s.decided[t] / 2];
    if (j >= 0) fixed_now[j] = 1;
  }
  int best_row = -1;
  int fewest = 0;
  for (int i = 0; i < static_cast<int>(sub.row_id.size()); i++) {
    int free_cols = 0;
    for (std::size_t k = sub.row_start[i]; k < sub.row_start[i + 1]; k++) {
      free_cols += fixed_now[sub.row_col[k]] == 0;
    }
    if (free_cols > 0 && (best_row < 0 || free_cols < fewest)) {
      best_row = i;
      fewest = free_cols;
    }
  }
  if (best_row < 0) return -1;
  int best = -1;
  for (std::size_t k = sub.row_start[best_row]; k < sub.row_start[best_row + 1]; k++) {
    const int j = sub.row_col[k];
    if (fixed_now[j] == 0 && (best < 0 || s.rc[j] < s.rc[best])) best = j;
  }
  return sub.col_id[best];
}

// Multipliers for the node being bounded: its father's, per sub row.
void LoadMultipliers(Search* s, const float* father_u) {
  const int rows = static_cast<int>(s->sub.row_id.size());
  s->u.resize(static_cast<std::size_t>(rows));
  s->rc.resize(s->sub.col_id.size());
  for (int i = 0; i < rows; i++) s->u[i] = father_u[s->sub.row_id[i]];
}

// The multipliers of the node being bounded, per core row (0 for the rows
// its decisions cover), in single precision: they only seed its sons' runs.
// Null when the memory cannot be had.
float* SaveMultipliers(const Search& s) {
  float* saved = TryNewZeroed<float>(static_cast<std::size_t>(s.core->NumRow));
  if (saved == nullptr) return nullptr;
  for (std::size_t i = 0; i < s.sub.row_id.size(); i++) saved[s.sub.row_id[i]] = static_cast<float>(s.u[i]);
  return saved;
}

// Offers the columns decided to 1 at the node being built, those that the
// fixing from `fixed_from` on set to 1 included, when they cover every row:
// they are then the cheapest cover below the node (the core's costs are all
// above 0). Returns whether they do.
bool OfferDecidedWhole(Search* s, std::size_t fixed_from) {
  std::vector<int> cols;
  AddDecidedToOne(*s, &cols);
  std::vector<int> rows_left(s->sub.row_id.size(), 0);
  int uncovered = static_cast<int>(rows_left.size());
  for (std::size_t t = fixed_from; t < s->decided.size(); t++) {
    if (s->decided[t] % 2 == 0) continue;
    const int col = s->decided[t] / 2;
    cols.push_back(col);
    const int j = s->sub_col[col];
    for (std::size_t k = s->sub.col_start[j]; k < s->sub.col_start[j + 1]; k++) {
      if (rows_left[s->sub.col_row[k]]++ == 0) uncovered--;
    }
  }
  if (uncovered != 0) return false;
  OfferCover(s, cols, CostOf(*s, cols));
  return true;
}

// Files an open node: in the dive's place when that is free (the next node
// taken is then the son just bounded, so the search goes down a path to its
// end before it looks back), else among the open nodes by bound.
void FileNode(Search* s, Node* node) {
  if (s->open.dive == nullptr) {
    s->open.dive = node;
  } else {
    s->open.Push(node);
  }
}

// Files the node being built, whose decisions are `path` plus those made
// while building it, with `bound` and the multipliers `u` (per core row;
// null: those of the node's own run) and branching column `branch`.
void KeepOpen(Search* s, const Decisions* path, int depth, double bound, const float* u,
              int branch) {
  // Each piece is made while nothing else is held, so that running out of
  // memory (bad_alloc, which SolveCover catches) loses nothing.
  Decisions* own = NewDecisions(const_cast<Decisions*>(path), s->decided);
  float* multipliers = nullptr;
  if (u == nullptr) {
    multipliers = SaveMultipliers(*s);
  } else {
    multipliers = TryNewArray<float>(static_cast<std::size_t>(s->core->NumRow));
    if (multipliers != nullptr) {
      std::memcpy(multipliers, u, sizeof(float) * static_cast<std::size_t>(s->core->NumRow));
    }
  }
  Node* node = multipliers == nullptr ? nullptr : new (std::nothrow) Node{bound, own, multipliers, branch, depth, s->next_id++};
  if (node == nullptr) {
    ReleaseDecisions(own);
    std::free(multipliers);
    throw std::bad_alloc();
  }
  FileNode(s, node);
}

// Fixes what the bound of the node being built allows, and files the node
// with its branching column, unless its columns decided to 1 then cover
// every row (that cover is offered) or no free column is left (nothing
// below it then covers). Its decisions are `path` plus those made while
// building it.
void FixAndFile(Search* s, const Decisions* path, int depth, double bound) {
  const std::size_t fixed_from = s->decided.size();
  FixByReducedCosts(s, bound);
  if (OfferDecidedWhole(s, fixed_from)) return;
  const int branch = BranchColumn(*s, fixed_from);
  if (branch >= 0) KeepOpen(s, path, depth, bound, nullptr, branch);
}

// The son being made: the search's workspace holds its decisions and its
// subproblem from Derive until the son is filed or dropped.
struct SonBeingMade {
  const Node* father;
  TDualOutcome outcome;
  double bound;  // proven: outcome.bound less its margin, or a leaf's cost
};

// The solver mode's method for the search loop (bnb/search_loop.h): compact
// nodes on the core, taken from the dive or else by smallest bound; sons
// bounded by a subgradient run from the father's multipliers that ends as
// soon as the bound passes the incumbent's cost minus 1; limits and the
// interrupt flag stop it.
struct ExactMethod {
  using Node = ::Node;
  using Son = SonBeingMade;

  Search* s;
  SonBeingMade son{};

  bool Stop() { return ShouldStop(s, true); }
  Node* TakeNext() {
    Node* node = s->open.dive;
    s->open.dive = nullptr;
    if (node == nullptr && !s->open.heap.empty()) node = s->open.PopBest();
    s->expanding = node;
    return node;
  }
  // The incumbent may have improved since the node was filed.
  bool Outdated(const Node* node) const { return s->Beaten(node->bound); }
  int BranchColumn(const Node* node) const { return node->branch; }
  Son* Derive(Node* father, int column, int value, TSonStatus* status) {
    son = SonBeingMade{father, TDualOutcome{}, 0.0};
    if (!ApplyDecisions(s, father->path, {column * 2 + value})) {
      *status = TSonStatus::kRejected;
    } else {
      BuildSubproblem(s);
      *status = s->sub.row_id.empty() ? TSonStatus::kLeaf : TSonStatus::kOpen;
    }
    return &son;
  }
  // A leaf's bound is its cost. An open son is bounded, unless a limit
  // holds already: it then stays open with its father's bound, as it does
  // when a limit stops its run. False when it stopped.
  bool Bound(Node* father, Son* made, TSonStatus status) {
    if (status == TSonStatus::kLeaf) {
      made->bound = s->sub.fixed_cost;
      return true;
    }
    if (ShouldStop(s, true)) {
      KeepOpen(s, father->path, father->depth + 1, father->bound, father->u, -1);
      return false;
    }
    LoadMultipliers(s, father->u);
    s->nodes++;
    made->outcome = BoundSubproblem(s, false);
    made->bound = made->outcome.bound - made->outcome.margin;
    if (made->outcome.stopped) {
      if (!s->Beaten(made->bound)) {
        KeepOpen(s, father->path, father->depth + 1, made->bound, nullptr, -1);
      }
      return false;
    }
    return true;
  }
  // A son whose run met its cheapest cover (`exact`) has offered it, and
  // is pruned here against it like any other.
  bool Pruned(const Son* made) const { return made->outcome.cut_off || s->Beaten(made->bound); }
  // Every row is covered by the columns decided to 1.
  void Leaf(Son*) {
    std::vector<int> cols;
    AddDecidedToOne(*s, &cols);
    OfferCover(s, cols, CostOf(*s, cols));
    ClearNodeState(s);
  }
  void File(Son* made) {
    FixAndFile(s, made->father->path, made->father->depth + 1, made->bound);
    ClearNodeState(s);
  }
  void Drop(Son*) { ClearNodeState(s); }
  void Free(Node* node) {
    s->expanding = nullptr;
    FreeNode(node);
  }
};

// Bounds the whole core at the root, from multipliers that spread each
// row's cheapest column over its rows. Returns false when the root settles
// the instance (or a limit stops it) and nothing is left to search.
bool BoundRoot(Search* s) {
  s->nodes = 1;
  ApplyDecisions(s, nullptr, {});
  BuildSubproblem(s);
  if (s->sub.row_id.empty()) {
    std::vector<int> cols;
    AddDecidedToOne(*s, &cols);
    OfferCover(s, cols, CostOf(*s, cols));
    ClearNodeState(s);
    return false;
  }
  const Subproblem& sub = s->sub;
  const int rows = static_cast<int>(sub.row_id.size());
  s->u.assign(static_cast<std::size_t>(rows), HUGE_VAL);
  s->rc.resize(sub.col_id.size());
  for (int j = 0; j < static_cast<int>(sub.col_id.size()); j++) {
    const double share = sub.cost[j] / static_cast<double>(sub.col_start[j + 1] - sub.col_start[j]);
    for (std::size_t k = sub.col_start[j]; k < sub.col_start[j + 1]; k++) {
      s->u[sub.col_row[k]] = std::min(s->u[sub.col_row[k]], share);
    }
  }
  const TDualOutcome outcome = BoundSubproblem(s, true);
  s->bounded = true;
  const double bound = outcome.bound - outcome.margin;
  s->root_bound = bound;
  s->root_rc.assign(static_cast<std::size_t>(s->core->NumCol), HUGE_VAL);
  s->root_longest = sub.longest;
  for (int j = 0; j < static_cast<int>(sub.col_id.size()); j++) s->root_rc[sub.col_id[j]] = s->rc[j];
  DropByRootReducedCosts(s);
  if (outcome.cut_off || s->Beaten(bound)) {
    ClearNodeState(s);
    return false;
  }
  // The root is filed as any son is (ExactMethod::File), but a stopped root
  // is kept whole, with no fixing, so that its bound stands.
  if (outcome.stopped) {
    KeepOpen(s, nullptr, 1, bound, nullptr, BranchColumn(*s, s->decided.size()));
  } else {
    FixAndFile(s, nullptr, 1, bound);
  }
  ClearNodeState(s);
  return !outcome.stopped && !s->open.Empty();
}

void RunSearch(Search* s) {
  if (!BoundRoot(s)) return;
  ExactMethod method{s};
  RunSearchLoop(&method);
}

// Frees every node the search holds: the open ones, and the one being
// expanded when running out of memory cut its expansion short.
void FreeOpen(Search* s) {
  if (s->expanding != nullptr) FreeNode(s->expanding);
  s->expanding = nullptr;
  if (s->open.dive != nullptr) FreeNode(s->open.dive);
  for (Node* node : s->open.heap) FreeNode(node);
  s->open.dive = nullptr;
  s->open.heap.clear();
}

bool AllocateSearch(Search* s, const TSparseInstance& core) {
  s->core = &core;
  const std::size_t cols = static_cast<std::size_t>(core.NumCol);
  const std::size_t rows = static_cast<std::size_t>(core.NumRow);
  s->state.assign(cols, 0);
  s->dropped.assign(cols, 0);
  s->sub_col.assign(cols, -1);
  s->covered.assign(rows, 0);
  s->sub_row.assign(rows, -1);
  return InitDualWorkspace(&s->dual, core.NumRow, core.NumCol) &&
         InitCoverWorkspace(&s->greedy, core.NumRow, core.NumCol);
}

// The result in the instance's numbering: the core cover and the columns
// the reduction took.
bool FillResult(const Search& s, const TReducedInstance& reduced, TSolveResult* result) {
  result->has_cover = s.has_cover;
  if (!s.has_cover) return true;
  const int count = static_cast<int>(s.cover.size()) + reduced.NumTakenCols;
  result->Cols = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count + 1)));
  if (result->Cols == nullptr) return false;
  int at = 0;
  for (int c : s.cover) result->Cols[at++] = reduced.CoreCol[c];
  for (int t = 0; t < reduced.NumTakenCols; t++) result->Cols[at++] = reduced.TakenCols[t];
  std::sort(result->Cols, result->Cols + at);
  result->NumCols = at;
  result->cost = s.cover_cost + reduced.TakenCost;
  return true;
}

}  // namespace

bool SolveCover(const TSparseInstance& instance, const TSolveSettings& settings,
                TSolveResult* result) {
  *result = TSolveResult{};
  const Clock::time_point start = Clock::now();
  TReducedInstance reduced{};
  if (!ReduceInstance(instance, &reduced)) return false;
  if (reduced.UncoverableRow >= 0) {
    result->status = TSolveStatus::kNoCover;
    result->uncoverable_row = reduced.UncoverableRow;
    result->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    FreeReducedInstance(&reduced);
    return true;
  }
  Search* s = new (std::nothrow) Search;
  bool ok = s != nullptr;
  try {
    ok = ok && AllocateSearch(s, reduced.Core);
    if (ok) {
      s->settings = &settings;
      s->taken_cost = reduced.TakenCost;
      s->start = start;
      s->last_progress = start;
      RunSearch(s);
      result->nodes = s->nodes;
      // A limit seen once the bound had already met the cover (the last
      // open node settled, or a stopped run that proved it) stops nothing.
      long long bound = 0;
      const bool settled = !s->stopped || (s->has_cover && GlobalBound(*s, &bound) &&
                                            bound >= s->cover_cost);
      result->status = settled ? TSolveStatus::kOptimal : s->stop;
      result->has_bound = settled || GlobalBound(*s, &bound);
      result->bound = (settled ? s->cover_cost : bound) + reduced.TakenCost;
      ok = FillResult(*s, reduced, result);
      ReportProgress(s, true);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (s != nullptr) {
    FreeOpen(s);
    FreeDualWorkspace(&s->dual);
    FreeCoverWorkspace(&s->greedy);
    delete s;
  }
  FreeReducedInstance(&reduced);
  result->seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok) FreeSolveResult(result);
  return ok;
}

void FreeSolveResult(TSolveResult* result) {
  std::free(result->Cols);
  result->Cols = nullptr;
  result->NumCols = 0;
}
