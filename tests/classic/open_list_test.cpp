#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "classic/open_list.h"
#include "classic/search_node.h"
#include "support/test_support.h"

namespace {

const float kNaN = std::nanf("");

// Open-list nodes for the list operations, which read and write only
// LowerBound, PartialValue and next. Each node is labelled by its position
// in the order it was made; the deque keeps their addresses fixed.
struct Nodes {
  std::deque<TBrenchStruct> nodes;

  TBrenchStruct* Make(float lower_bound, float partial_value = 0.0f) {
    nodes.emplace_back();
    TBrenchStruct* node = &nodes.back();
    node->LowerBound = lower_bound;
    node->PartialValue = partial_value;
    node->next = nullptr;
    return node;
  }

  int Label(const TBrenchStruct* node) const {
    for (size_t i = 0; i < nodes.size(); i++) {
      if (&nodes[i] == node) return static_cast<int>(i);
    }
    return -1;
  }

  // The labels from the head to the null `next` of the tail.
  std::vector<int> Labels(const TBrenchStruct* head) const {
    std::vector<int> labels;
    for (const TBrenchStruct* node = head; node != nullptr && labels.size() <= nodes.size();
         node = node->next) {
      labels.push_back(Label(node));
    }
    return labels;
  }
};

}  // namespace

// Largest LowerBound at the head; a node goes ahead of every node with its
// own bound, so among equals the latest is expanded first; a NaN bound
// passes every node by and stops nothing.
TEST(Insert_best_first, KeepsBoundsNonIncreasingWithTheLatestOfEqualsFirst) {
  const struct {
    const char* what;
    std::vector<float> bounds;  // inserted in this order; node i is bounds[i]
    std::vector<int> order;     // nodes from the head
  } cases[] = {
      {"one node", {4}, {0}},
      {"decreasing", {10, 8, 6}, {0, 1, 2}},
      {"between two", {10, 8, 6, 7}, {0, 1, 3, 2}},
      {"equal to the head", {10, 8, 6, 10}, {3, 0, 1, 2}},
      {"below all", {10, 8, 6, 3}, {0, 1, 2, 3}},
      {"above all", {10, 8, 6, 12}, {3, 0, 1, 2}},
      {"three equal", {5, 5, 5}, {2, 1, 0}},
      {"equal to the middle", {10, 8, 8, 6, 8}, {0, 4, 2, 1, 3}},
      {"equal to the tail", {10, 6, 6}, {0, 2, 1}},
      {"NaN after numbers", {10, 8, 6, kNaN}, {0, 1, 2, 3}},
      {"numbers after a NaN head", {kNaN, 5, 7}, {0, 1, 2}},
      {"numbers after a NaN inside", {10, kNaN, 6, 8}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Nodes nodes;
    TBrenchStruct* head = nullptr;
    for (float bound : c.bounds) {
      TBrenchStruct* node = nodes.Make(bound);
      TBrenchStruct* handle = node;

      Insert_best_first(&handle, &head);

      EXPECT_EQ(handle, node);
    }
    EXPECT_EQ(nodes.Labels(head), c.order);
    EXPECT_EQ(Lunghezza_lista(head), c.order.size());
  }
}

// The nodes come off the head in the order of the list, each handed over
// with `next` cleared; the last leaves the head null.
TEST(RootExtract, TakesTheHeadOffAndClearsItsNext) {
  Nodes nodes;
  TBrenchStruct* head = nullptr;
  for (float bound : {3.0f, 9.0f, 5.0f}) {
    TBrenchStruct* node = nodes.Make(bound);
    Insert_best_first(&node, &head);
  }
  std::vector<int> taken;
  while (head != nullptr) {
    TBrenchStruct* padre = nullptr;
    RootExtract(&head, &padre);
    ASSERT_NE(padre, nullptr);
    EXPECT_EQ(padre->next, nullptr);
    taken.push_back(nodes.Label(padre));
  }
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Lunghezza_lista(head), 0u);
}

TEST(Insert_deep_first, PutsEachNodeAtTheHeadWhateverItsBound) {
  Nodes nodes;
  TBrenchStruct* head = nullptr;
  for (float bound : {1.0f, 9.0f, 5.0f}) {
    TBrenchStruct* node = nodes.Make(bound);
    Insert_deep_first(&node, &head);
    EXPECT_EQ(head, node);
  }
  EXPECT_EQ(nodes.Labels(head), (std::vector<int>{2, 1, 0}));
}

TEST(Insert_breath_first, AppendsAfterTheTailAndKeepsTheHead) {
  Nodes nodes;
  TBrenchStruct* head = nodes.Make(1.0f);
  TBrenchStruct* last = head;
  for (float bound : {9.0f, 5.0f}) {
    TBrenchStruct* node = nodes.Make(bound);
    Insert_breath_first(&node, &last);
    EXPECT_EQ(last, node);
  }
  EXPECT_EQ(nodes.Labels(head), (std::vector<int>{0, 1, 2}));
}

// The values printed are the partial costs, not the bounds, with no line
// break after the last.
TEST(PrintList, PrintsEachPartialValueAfterALineBreak) {
  BeginCapture();
  PrintList(nullptr);
  EXPECT_EQ(EndCapture(), "\n");

  Nodes nodes;
  TBrenchStruct* head = nullptr;
  TBrenchStruct* first = nodes.Make(7.0f, 1.5f);
  TBrenchStruct* second = nodes.Make(4.0f, 20.0f);
  Insert_best_first(&first, &head);
  Insert_best_first(&second, &head);
  BeginCapture();
  PrintList(head);
  EXPECT_EQ(EndCapture(), "\n1.500000\t20.000000\t");
}
