#pragma once

#include <memory>
#include <vector>

#include "bnb/node_store.h"

// Which open node the search expands next. The first son of an expansion
// that stays open is held apart and expanded next (a dive down one path to
// its end, where covers are found); otherwise the node of smallest bound
// (the deeper, then the later made, on ties), which raises the proven
// bound fastest.

namespace covsolve {

class NodeQueue {
 public:
  // Files `node`: in the dive's place when that is free, else by bound.
  void File(std::unique_ptr<OpenNode> node);
  // The next node to expand, null when none is open.
  std::unique_ptr<OpenNode> TakeNext();

  long long size() const;
  bool empty() const { return heap_.empty() && dive_ == nullptr; }
  // The smallest bound of the open nodes; +infinity when none is open.
  double SmallestBound() const;
  // Frees every open node.
  void Clear();

 private:
  std::vector<std::unique_ptr<OpenNode>> heap_;  // a heap, smallest bound on top
  std::unique_ptr<OpenNode> dive_;
};

}  // namespace covsolve
