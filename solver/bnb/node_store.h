#pragma once

#include <memory>
#include <vector>

// What an open node of the search holds: its decisions, in blocks shared
// with its ancestors, and the multipliers its bounding ended with. A node
// keeps only what sets it apart from its father; its subproblem is rebuilt
// from the decisions when it is bounded (bnb/subproblem.h).

namespace covsolve {

// A column of the core decided at a node: taken (decided to 1) or left out
// (decided to 0).
struct Decision {
  int column;
  bool taken;
};

// The decisions made at one node: its branching decision and the columns
// its own bounding fixed. Each block points to its father's, and every
// descendant shares it.
struct DecisionBlock {
  std::shared_ptr<const DecisionBlock> parent;
  std::vector<Decision> decisions;

  DecisionBlock(std::shared_ptr<const DecisionBlock> father, std::vector<Decision> own);
  DecisionBlock(const DecisionBlock&) = delete;
  DecisionBlock& operator=(const DecisionBlock&) = delete;
  // Releases a chain of blocks that nothing else holds one by one, not by
  // recursion: a path may be as long as the core has columns.
  ~DecisionBlock();
};

using DecisionPath = std::shared_ptr<const DecisionBlock>;

// A node bounded and neither pruned nor settled, waiting to be expanded.
struct OpenNode {
  double bound = 0.0;  // proven: every cover below it costs at least this
  DecisionPath path;   // its decisions, with its ancestors'
  std::vector<float> multipliers;  // per core row: where its sons' runs start
  int branch = -1;     // the core column its sons decide
  // The branch's orbit under the symmetries of the node's subproblem
  // (bnb/symmetry.h), core columns, when it holds more than the branch:
  // the son that leaves the branch out leaves out the whole orbit.
  std::vector<int> orbit;
  // Its subproblem had symmetries, so its sons' may: they are looked for.
  bool symmetric = false;
  int depth = 0;       // the root is 1
  long long id = 0;    // in the order the nodes were made
};

}  // namespace covsolve
