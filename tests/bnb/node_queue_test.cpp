#include "bnb/node_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace covsolve::internal {
namespace {

std::unique_ptr<OpenNode> Node(double bound, int depth, long long id) {
  auto node = std::make_unique<OpenNode>();
  node->bound = bound;
  node->depth = depth;
  node->id = id;
  return node;
}

// The smallest bound first; on ties the deeper, then the later made. The
// proven bound while each is held is the smallest whole bound, that of
// the node held included.
TEST(NodeQueue, TakesTheNodesInOrderAndKeepsTheProvenBound) {
  NodeQueue queue(1);
  queue.FileShared(Node(3.2, 1, 1));
  queue.FileShared(Node(3.9, 4, 2));
  queue.FileShared(Node(2.5, 2, 3));
  queue.FileShared(Node(3.9, 4, 4));
  queue.FileShared(Node(3.0, 3, 5));  // a whole bound of 3, with 2.5
  queue.FileShared(Node(3.5, 4, 6));
  EXPECT_EQ(queue.SmallestWholeBound(), 3.0);

  std::vector<long long> taken;
  std::vector<double> proven;
  while (const OpenNode* node = queue.TryTake(0)) {
    taken.push_back(node->id);
    proven.push_back(queue.SmallestWholeBound());
    queue.Done(0);
  }
  EXPECT_EQ(taken, std::vector<long long>({3, 5, 1, 6, 4, 2}));
  EXPECT_EQ(proven, std::vector<double>({3, 3, 4, 4, 4, 4}));
  EXPECT_EQ(queue.SmallestWholeBound(), HUGE_VAL);
  EXPECT_TRUE(queue.Finished());
}

}  // namespace
}  // namespace covsolve::internal
