#include "bnb/node_expansion.h"

#include <cmath>
#include <memory>
#include <utility>

#include "bnb/incumbent.h"
#include "bnb/primal_heuristics.h"

namespace covsolve::internal {
namespace {

// Strong branching's trials are made once the cover is within trial_gap
// of the proven bound (that of the node being filed counted): the search
// is then a proof, or its last cover is still to be found, and the bound
// is what the trials raise. Before, the nodes' time goes to the dives that
// find covers.
bool NearProof(const Worker& w, double bound) {
  const Incumbent& incumbent = w.shared.incumbent;
  if (!incumbent.has_cover()) return false;
  const double proven = std::min(w.shared.queue.SmallestWholeBound(), std::ceil(bound));
  return static_cast<double>(incumbent.cost()) - proven <= w.shared.advanced.trial_gap;
}

// Makes the node of `from`'s decisions and `own` (the son's, or none to
// make `from` itself again), at `depth`: bounds it from `from`'s
// multipliers and files it, offers it as a cover, or drops it. Its bound
// is at least `floor`. A node that a limit stops is filed with the bound it
// has so far (`from`'s when its run had not started), so that the proven
// bound stays valid.
void MakeNode(Worker* w, const OpenNode& from, const std::vector<Decision>& own, int depth,
              double floor) {
  SearchShared* s = &w->shared;
  NodeState& node = w->node;
  if (!node.Apply(from.path.get(), own)) {  // a row has no column left
    node.Clear();
    return;
  }
  node.Build();
  if (node.sub().num_rows() == 0) {  // every row is covered by the columns decided to 1
    SubmitSubCover(w, nullptr, 0);
    node.Clear();
    return;
  }
  if (s->stop.StoppedBetweenNodes() || !s->stop.ClaimNode()) {
    KeepOpen(w, from.path, depth, from.bound, &from.multipliers, Branching{});
    node.Clear();
    return;
  }
  from.multipliers.Unpack(&w->father_u);
  w->bounder.LoadMultipliers(node.sub(), w->father_u);
  DualOutcome outcome = BoundWithCovers(w, BoundKind::kNode);
  if (!outcome.exact && !outcome.cut_off && !outcome.stopped) BoundByLpWithCovers(w, &outcome);
  double bound = outcome.bound - outcome.margin;
  if (bound < floor) bound = floor;
  if (outcome.stopped) {
    if (!s->incumbent.Beaten(bound)) KeepOpen(w, from.path, depth, bound, nullptr, Branching{});
  } else if (!outcome.cut_off && !s->incumbent.Beaten(bound)) {
    FixAndFile(w, from.path, depth, bound, from.symmetric);
  }
  node.Clear();
}

// The son of `father` that leaves its column out: with the column's whole
// orbit, when it has one (any cover taking a column of the orbit is as
// cheap as one taking the column, which the other son holds).
std::vector<Decision> LeftOut(const OpenNode& father) {
  if (father.orbit.empty()) return {{father.branch, false}};
  std::vector<Decision> decisions;
  for (CoreCol column : father.orbit) decisions.push_back({column, false});
  return decisions;
}

}  // namespace

void KeepOpen(Worker* w, const DecisionPath& path, int depth, double bound,
              const PackedMultipliers* u, Branching branching) {
  auto node = std::make_unique<OpenNode>();
  node->bound = bound;
  node->path = DecisionPath::Make(path, w->node.decided());
  node->multipliers =
      u == nullptr ? PackedMultipliers(w->bounder.SavedMultipliers(w->node.sub())) : *u;
  node->branch = branching.column;
  node->orbit = std::move(branching.orbit);
  node->symmetric = branching.symmetric;
  node->depth = depth;
  node->maker = w->thread;
  node->id = w->shared.next_id++;
  w->shared.queue.File(w->thread, std::move(node));
}

void FixAndFile(Worker* w, const DecisionPath& path, int depth, double bound,
                bool look_for_symmetry) {
  SearchShared* s = &w->shared;
  const std::size_t fixed_from = w->node.decided().size();
  FixByReducedCosts(s->incumbent, bound, w->bounder.rc(), &w->node);
  if (SubmitDecidedWhenWhole(w, fixed_from)) return;
  Branching branching =
      w->brancher.Choose(w->node, w->bounder.rc(), w->bounder.lp_x(), w->bounder.lp(),
                         NearProof(*w, bound), fixed_from, look_for_symmetry, &s->stop);
  if (!branching.column.valid()) return;
  KeepOpen(w, path, depth, bound, nullptr, std::move(branching));
}

void ExpandNode(Worker* w, const OpenNode& father) {
  if (w->shared.incumbent.Beaten(father.bound)) return;
  if (!father.branch.valid()) {
    MakeNode(w, father, {}, father.depth, father.bound);
    return;
  }
  MakeNode(w, father, {{father.branch, true}}, father.depth + 1, -HUGE_VAL);
  MakeNode(w, father, LeftOut(father), father.depth + 1, -HUGE_VAL);
}

}  // namespace covsolve::internal
