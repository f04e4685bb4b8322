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
  while (std::unique_ptr<OpenNode> node = queue.TryTake(0)) {
    taken.push_back(node->id);
    proven.push_back(queue.SmallestWholeBound());
    queue.Done(0);
  }
  EXPECT_EQ(taken, std::vector<long long>({3, 5, 1, 6, 4, 2}));
  EXPECT_EQ(proven, std::vector<double>({3, 3, 4, 4, 4, 4}));
  EXPECT_EQ(queue.SmallestWholeBound(), HUGE_VAL);
  EXPECT_TRUE(queue.Finished());
}

// A thread's dive is its own until it shares it: the thread that refines
// the root's cover hands the root to the others this way.
TEST(NodeQueue, ADiveIsTheThreadsOwnUntilShared) {
  NodeQueue queue(2);
  queue.File(0, Node(1.0, 0, 1));
  EXPECT_EQ(queue.TryTake(1), nullptr);
  queue.ShareDive(0);
  queue.ShareDive(0);  // nothing left to share
  std::unique_ptr<OpenNode> node = queue.TryTake(1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->id, 1);
  EXPECT_FALSE(queue.Finished());  // held by thread 1 until it is done
  queue.Done(1);
  EXPECT_TRUE(queue.Finished());
}

}  // namespace
}  // namespace covsolve
