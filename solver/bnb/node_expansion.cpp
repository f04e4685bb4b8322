#include "bnb/node_expansion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "bnb/branching.h"
#include "bnb/incumbent.h"
#include "bnb/node_bounding.h"

namespace covsolve::internal {
namespace {

// Offers the columns decided to 1 at the node being made, those that the
// fixing from `fixed_from` on set to 1 included, when they cover every row:
// they are then the cheapest cover below the node (the core's costs are
// all above 0). Returns whether they do.
bool OfferDecidedWhole(Worker* w, std::size_t fixed_from) {
  std::vector<int> cols;
  w->node.AddTaken(&cols);
  const Subproblem& sub = w->node.sub();
  std::vector<int> rows_left(sub.row_id.size(), 0);
  int uncovered = sub.num_rows();
  const std::vector<Decision>& decided = w->node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    if (!decided[t].taken) continue;
    const int col = decided[t].column;
    cols.push_back(col);
    const int j = w->node.SubColumn(col);
    for (const int* row = sub.cols.begin(j); row != sub.cols.end(j); ++row) {
      if (rows_left[*row]++ == 0) uncovered--;
    }
  }
  if (uncovered != 0) return false;
  long long cost = 0;
  for (int c : cols) cost += w->shared.core.costs[c];
  OfferCover(w, cols, cost);
  return true;
}

// Whether the search is to stop (a limit or an interrupt), for a search
// for symmetry to give up.
bool SearchStopping(void* shared) { return LimitReached(static_cast<SearchShared*>(shared), false); }

// The orbit of core column `branch` under the symmetries of the node being
// made (its subproblem less what its fixing from `fixed_from` on decided),
// in core columns; empty when it holds the branch alone. *symmetric says
// whether the node's sons are to look for symmetry: the subproblem had
// some, and finding it was not costly.
std::vector<int> BranchOrbit(Worker* w, std::size_t fixed_from, int branch, bool* symmetric) {
  const Subproblem& sub = w->node.sub();
  std::vector<unsigned char> excluded(sub.col_id.size(), 0);
  std::vector<unsigned char> covered(sub.row_id.size(), 0);
  for (int j = 0; j < sub.num_cols(); j++) excluded[j] = w->node.Dropped(sub.col_id[j]);
  const std::vector<Decision>& decided = w->node.decided();
  for (std::size_t t = fixed_from; t < decided.size(); t++) {
    const int j = w->node.SubColumn(decided[t].column);
    if (j < 0) continue;
    excluded[j] = 1;
    if (!decided[t].taken) continue;
    for (const int* row = sub.cols.begin(j); row != sub.cols.end(j); ++row) covered[*row] = 1;
  }
  w->symmetry.Compute(sub, excluded, covered, SearchStopping, &w->shared);
  // Below a node whose search for symmetry was costly, none is looked for:
  // it would cost more than the sons it could spare.
  *symmetric = w->symmetry.Moves() && !w->symmetry.Costly();
  std::vector<int> orbit;
  if (!w->symmetry.Moves()) return orbit;
  for (int j : w->symmetry.Orbit(w->node.SubColumn(branch))) orbit.push_back(sub.col_id[j]);
  if (orbit.size() == 1) orbit.clear();
  return orbit;
}

}  // namespace

void KeepOpen(Worker* w, const DecisionPath& path, int depth, double bound,
              const PackedMultipliers* u, int branch, std::vector<int> orbit, bool symmetric) {
  auto node = std::make_unique<OpenNode>();
  node->bound = bound;
  node->path = DecisionPath::Make(path, w->node.decided());
  node->multipliers = u == nullptr ? PackedMultipliers(SaveMultipliers(*w)) : *u;
  node->branch = branch;
  node->orbit = std::move(orbit);
  node->symmetric = symmetric;
  node->depth = depth;
  node->maker = w->thread;
  node->id = w->shared.next_id++;
  w->shared.queue.File(w->thread, std::move(node));
}

namespace {

// Strong branching's trials (bnb/branching.h) are made once the cover is
// within kTrialGap of the proven bound (that of the node being filed
// counted): the search is then a proof, or its last cover is still to be
// found, and the bound is what the trials raise. Before, the nodes' time
// goes to the dives that find covers. Made at every node, the trials
// proved more of the instances made of rail507's rows in 30 s but
// bounded half as many nodes, and rail507 ended 30 s at 177, where
// without them it found 174 at 6.2 s.
constexpr double kTrialGap = 1.0;

bool NearProof(const Worker& w, double bound) {
  const Incumbent& incumbent = w.shared.incumbent;
  if (!incumbent.has_cover()) return false;
  const double proven = std::min(w.shared.queue.SmallestWholeBound(), std::ceil(bound));
  return static_cast<double>(incumbent.cost()) - proven <= kTrialGap;
}

}  // namespace

void FixAndFile(Worker* w, const DecisionPath& path, int depth, double bound,
                bool look_for_symmetry) {
  const std::size_t fixed_from = w->node.decided().size();
  FixByReducedCosts(w->shared.incumbent, bound, w->rc, &w->node);
  if (OfferDecidedWhole(w, fixed_from)) return;
  LpBranching lp{LpSolution(*w)};
  if (lp.x != nullptr && NearProof(*w, bound)) {
    lp.trials = w->lp.get();
    lp.pseudo_costs = w->pseudo_costs.get();
  }
  const int branch = BranchColumn(w->node, w->rc, lp, fixed_from);
  if (branch < 0) return;
  bool symmetric = false;
  std::vector<int> orbit;
  if (look_for_symmetry) orbit = BranchOrbit(w, fixed_from, branch, &symmetric);
  KeepOpen(w, path, depth, bound, nullptr, branch, std::move(orbit), symmetric);
}


namespace {

// Makes the son of `father` with `decisions`, bounds it and files it,
// offers it as a cover, or drops it. A son that a limit stops is filed
// with the bound it has so far (its father's when its run had not
// started), so that the proven bound stays valid.
void MakeSon(Worker* w, const OpenNode& father, const std::vector<Decision>& decisions) {
  SearchShared* s = &w->shared;
  NodeState& node = w->node;
  const int depth = father.depth + 1;
  if (!node.Apply(father.path.get(), decisions)) {  // a row has no column left
    node.Clear();
    return;
  }
  node.Build();
  if (node.sub().num_rows() == 0) {  // every row is covered by the columns decided to 1
    const double cost = node.sub().fixed_cost;
    if (!s->incumbent.Beaten(cost)) {
      std::vector<int> cols;
      node.AddTaken(&cols);
      long long whole = 0;
      for (int c : cols) whole += s->core.costs[c];
      OfferCover(w, cols, whole);
    }
    node.Clear();
    return;
  }
  if (ShouldStop(s, true) || !ClaimNode(s)) {
    KeepOpen(w, father.path, depth, father.bound, &father.multipliers, -1);
    node.Clear();
    return;
  }
  father.multipliers.Unpack(&w->father_u);
  LoadMultipliers(w, w->father_u);
  const DualOutcome outcome = BoundSubproblem(w, BoundKind::kNode);
  const double bound = outcome.bound - outcome.margin;
  if (outcome.stopped) {
    if (!s->incumbent.Beaten(bound)) KeepOpen(w, father.path, depth, bound, nullptr, -1);
  } else if (!outcome.cut_off && !s->incumbent.Beaten(bound)) {
    FixAndFile(w, father.path, depth, bound, father.symmetric);
  }
  node.Clear();
}

// Makes `unbranched` again (a node filed without a branching column,
// because a limit stopped its making): bounds it from its own decisions and
// multipliers, and files it branched, as MakeSon would.
void RemakeNode(Worker* w, const OpenNode& unbranched) {
  SearchShared* s = &w->shared;
  NodeState& node = w->node;
  if (!node.Apply(unbranched.path.get(), {})) {
    node.Clear();
    return;
  }
  node.Build();
  if (node.sub().num_rows() == 0) {
    OfferSubCover(w, nullptr, 0);  // its decisions cover every row
    node.Clear();
    return;
  }
  if (ShouldStop(s, true) || !ClaimNode(s)) {
    KeepOpen(w, unbranched.path, unbranched.depth, unbranched.bound, &unbranched.multipliers, -1);
    node.Clear();
    return;
  }
  unbranched.multipliers.Unpack(&w->father_u);
  LoadMultipliers(w, w->father_u);
  const DualOutcome outcome = BoundSubproblem(w, BoundKind::kNode);
  // Its bound is at least the one it was filed with.
  const double bound = std::max(unbranched.bound, outcome.bound - outcome.margin);
  if (outcome.stopped) {
    if (!s->incumbent.Beaten(bound)) KeepOpen(w, unbranched.path, unbranched.depth, bound, nullptr, -1);
  } else if (!outcome.cut_off && !s->incumbent.Beaten(bound)) {
    FixAndFile(w, unbranched.path, unbranched.depth, bound, unbranched.symmetric);
  }
  node.Clear();
}

// The son of `father` that leaves its branch out: with the branch's whole
// orbit, when the branch has one (any cover taking a column of the orbit
// is as cheap as one taking the branch, which the other son holds).
std::vector<Decision> LeftOut(const OpenNode& father) {
  if (father.orbit.empty()) return {{father.branch, false}};
  std::vector<Decision> decisions;
  for (int column : father.orbit) decisions.push_back({column, false});
  return decisions;
}

}  // namespace

void ExpandNode(Worker* w, const OpenNode& father) {
  if (w->shared.incumbent.Beaten(father.bound)) return;
  if (father.branch < 0) {
    RemakeNode(w, father);
    return;
  }
  MakeSon(w, father, {{father.branch, true}});
  MakeSon(w, father, LeftOut(father));
}

}  // namespace covsolve::internal
