#include "bnb/node_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace covsolve {
namespace {

std::unique_ptr<OpenNode> Node(double bound, int depth, long long id) {
  auto node = std::make_unique<OpenNode>();
  node->bound = bound;
  node->depth = depth;
  node->id = id;
  return node;
}

// The order in which the nodes filed below are taken, and the proven
// bound (the smallest whole bound) while each is held.
struct OrderCase {
  NodeOrder order;
  std::vector<long long> taken;
  std::vector<double> proven;
};

class NodeQueueOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NodeQueueOrder, TakesTheNodesInOrderAndKeepsTheProvenBound) {
  NodeQueue queue(1, GetParam().order);
  queue.FileShared(Node(3.2, 1, 1));
  queue.FileShared(Node(3.9, 4, 2));
  queue.FileShared(Node(2.5, 2, 3));
  queue.FileShared(Node(3.9, 4, 4));
  queue.FileShared(Node(3.0, 3, 5));  // a whole bound of 3, with 2.5
  queue.FileShared(Node(3.5, 4, 6));
  EXPECT_EQ(queue.SmallestWholeBound(), 3.0);

  std::vector<long long> taken;
  std::vector<double> proven;
  while (std::unique_ptr<OpenNode> node = queue.TryTake(0)) {
    taken.push_back(node->id);
    proven.push_back(queue.SmallestWholeBound());
    queue.Done(0);
  }
  EXPECT_EQ(taken, GetParam().taken);
  EXPECT_EQ(proven, GetParam().proven);
  EXPECT_EQ(queue.SmallestWholeBound(), HUGE_VAL);
  EXPECT_TRUE(queue.Finished());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NodeQueueOrder,
    testing::Values(
        // The smallest bound first; on ties the deeper, then the later made.
        OrderCase{NodeOrder::kSmallestBound, {3, 5, 1, 6, 4, 2}, {3, 3, 4, 4, 4, 4}},
        // Nodes of the same whole bound are alike for the proof: the
        // deepest of them first, and the proven bound is still the
        // smallest whole bound, not that of the node taken first.
        OrderCase{NodeOrder::kDeepestOfWholeBound, {5, 3, 6, 4, 2, 1}, {3, 3, 4, 4, 4, 4}}));

}  // namespace
}  // namespace covsolve
