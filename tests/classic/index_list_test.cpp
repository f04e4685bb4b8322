/*
 * Checks the classic list routines that work on a plain int array with a separate count, along
 * with flag-array conversion and printing. The tests are tables of cases: each case copies or
 * builds its input, runs one routine and compares the result with the expected contents. Where
 * console behaviour matters, standard input is fed first and output is captured around the call,
 * so a test can tell both what was printed and how many keys were consumed. The next character
 * left in standard input is the evidence for the latter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "classic/index_list.h"
#include "support/test_support.h"

namespace {

// A list as its owner holds it: the array with its full room, and the count.
struct OwnedList {
  // May be longer than the list itself; slots from `count` on are spare room and hold no elements.
  std::vector<int> array;
  int count;
};

// The live elements only, so spare slots never affect a comparison: {1, 2, 0} with count 2 gives
// {1, 2}.
std::vector<int> Valid(const OwnedList& list) {
  return {list.array.begin(), list.array.begin() + list.count};
}

}  // namespace

TEST(DeleteElement, MovesTheLastElementIntoTheHole) {
  // Removal does not keep the order: taking position 1 out of {4, 7, 9} copies the 9 there and
  // drops the count to 2.
  const struct {
    std::vector<int> list;
    int index;
    std::vector<int> left;
  } cases[] = {
      {{4, 7, 9}, 1, {4, 9}},
      {{4, 7, 9}, 0, {9, 7}},
      {{4, 7, 9}, 2, {4, 7}},  // the last position is copied onto itself
      {{5}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.index << " of " << c.list.size());
    // Two different characters, so that the next one read tells the cases apart: 'x' if the call
    // read nothing, 'y' if it took one key.
    FeedStdin("xy");
    OwnedList list{c.list, static_cast<int>(c.list.size())};

    BeginCapture();
    DeleteElement(list.array.data(), &list.count, c.index);
    EXPECT_EQ(EndCapture(), "");

    EXPECT_EQ(Valid(list), c.left);
    EXPECT_EQ(std::getchar(), 'x');  // no key was read
  }
}

TEST(AddElement, AppendsBelowTheLimit) {
  const struct {
    // Each array is as long as its limit, so an append at position `count` stays inside it.
    OwnedList list;
    int element, limit;
    std::vector<int> after;
  } cases[] = {
      {{{0, 0}, 0}, 5, 2, {5}},
      {{{3, 0, 0}, 1}, 3, 3, {3, 3}},  // duplicates are not checked
      {{{1, 2, 0}, 2}, 8, 3, {1, 2, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "append " << c.element << " with limit " << c.limit);
    FeedStdin("xy");
    OwnedList list = c.list;

    BeginCapture();
    AddElement(list.array.data(), &list.count, c.element, c.limit);
    EXPECT_EQ(EndCapture(), "");

    EXPECT_EQ(Valid(list), c.after);
    EXPECT_EQ(std::getchar(), 'x');
  }
}

// Both failures print their message without a line end, read exactly one
// key, and leave the whole array and its count as they were. With standard
// input at its end the read returns at once.
TEST(IndexList, FailedChangesReportReadOneKeyAndLeaveTheList) {
  const struct {
    const char* what;
    OwnedList list;
    // Wraps both routines in one signature, since they take different arguments, and lets a single
    // loop check them.
    std::function<void(int*, int*)> change;
    const char* message;
  } cases[] = {
      {"remove from an empty list", {{6, 6}, 0},
       [](int* a, int* n) { DeleteElement(a, n, 0); }, "Errore in array list negative index"},
      {"append to a full list", {{1, 2}, 2},
       [](int* a, int* n) { AddElement(a, n, 9, 2); }, "Errore in array list out of memory"},
      {"append with limit 0", {{6, 6}, 0},
       [](int* a, int* n) { AddElement(a, n, 9, 0); }, "Errore in array list out of memory"},
  };
  const struct {
    const char* input;
    // An int, as std::getchar returns, so that EOF stays distinct from every character.
    int next_char;
  } inputs[] = {{"xy", 'y'}, {"", EOF}};
  for (const auto& c : cases) {
    for (const auto& in : inputs) {
      SCOPED_TRACE(testing::Message() << c.what << ", input \"" << in.input << "\"");
      FeedStdin(in.input);
      // A fresh copy for each input, because every case runs twice.
      OwnedList list = c.list;

      BeginCapture();
      c.change(list.array.data(), &list.count);
      EXPECT_EQ(EndCapture(), c.message);

      EXPECT_EQ(list.count, c.list.count);
      // Compares the spare slots too: a write into {6, 6} at count 0 would not show in the count
      // alone.
      EXPECT_EQ(list.array, c.list.array);
      EXPECT_EQ(std::getchar(), in.next_char);
    }
  }
}

TEST(DeleteElementEqual, RemovesOnlyTheFirstEqualElement) {
  const struct {
    std::vector<int> list;
    int value;
    // 1 when an element was removed, -1 when none matched; not a position, as removing the 7 at
    // position 0 also gives 1.
    int result;
    std::vector<int> left;
  } cases[] = {
      {{7, 3, 7}, 7, 1, {7, 3}},  // the last 7 moved into position 0
      {{7, 3, 7}, 3, 1, {7, 7}},
      {{7, 3, 7}, 5, -1, {7, 3, 7}},
      {{}, 5, -1, {}},  // nothing to remove: no message, no key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    FeedStdin("xy");
    OwnedList list{c.list, static_cast<int>(c.list.size())};
    // Added after the count was taken, so it is no element; it keeps data() pointing at real
    // storage when the list is empty.
    list.array.push_back(0);  // room for the empty case

    BeginCapture();
    EXPECT_EQ(DeleteElementEqual(list.array.data(), &list.count, c.value), c.result);
    EXPECT_EQ(EndCapture(), "");

    EXPECT_EQ(Valid(list), c.left);
    EXPECT_EQ(std::getchar(), 'x');
  }
}

TEST(ConvSol, ListsThePositionsHoldingExactlyOne) {
  const struct {
    std::vector<int> flags;
    std::vector<int> list;
  } cases[] = {
      {{0, 1, 2, 1}, {1, 3}},  // 2 is not a set flag
      {{0, 0, 0}, {}},
      {{1, 1, -1, 1}, {0, 1, 3}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags.size() << " flags");
    std::vector<int> flags = c.flags;
    // An impossible count, so the test notices if ConvSol does not set it, even for no flags.
    int count = -1;

    int* list = ConvSol(flags.data(), static_cast<int>(flags.size()), &count);

    ASSERT_NE(list, nullptr);  // allocated even when nothing is set
    EXPECT_EQ(std::vector<int>(list, list + count), c.list);
    EXPECT_EQ(flags, c.flags);
    // The caller owns the returned array and releases it with free.
    std::free(list);
  }
}

TEST(List2Arr, SetsTheFlagOfEachListedElementAndKeepsTheOthers) {
  const struct {
    std::vector<int> flags;
    std::vector<int> list;
    // Kept apart from the list's length: with {2, 2, 0} and count 2, flag 2 is set twice and flag
    // 0 stays 0.
    int count;
    std::vector<int> after;
  } cases[] = {
      {{0, 0, 0, 0}, {3, 1}, 2, {0, 1, 0, 1}},
      {{5, 0, 7}, {1}, 1, {5, 1, 7}},
      {{0, 0, 0}, {2, 2, 0}, 2, {0, 0, 1}},  // only the first `count` elements
      {{5, 6, 7}, {2}, 0, {5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " elements");
    std::vector<int> flags = c.flags;
    std::vector<int> list = c.list;

    List2Arr(flags.data(), list.data(), c.count);

    EXPECT_EQ(flags, c.after);
    EXPECT_EQ(list, c.list);
  }
}

TEST(IndexList, PrintRoutinesWriteEachElementAndNoLineEndAfterTheLast) {
  std::vector<int> ints = {3, -1, 40};
  std::vector<float> floats = {1.5f, -2.25f, 0.1f};
  const struct {
    const char* what;
    std::function<void()> print;
    // A tab follows every element, the last included; PrintArray alone also starts with a line
    // end, even when empty.
    std::string output;
  } cases[] = {
      {"PrintArray", [&] { PrintArray(ints.data(), 3); }, "\n3\t-1\t40\t"},
      {"PrintArray empty", [&] { PrintArray(ints.data(), 0); }, "\n"},
      {"PrintArray2", [&] { PrintArray2(floats.data(), 3); }, "1.500000\t-2.250000\t0.100000\t"},
      {"PrintArray2 empty", [&] { PrintArray2(floats.data(), 0); }, ""},
      {"PrintArr", [&] { PrintArr(ints.data(), 2); }, "3\t-1\t"},
      {"PrintArr empty", [&] { PrintArr(ints.data(), 0); }, ""},
      {"PrintDArr", [&] { PrintDArr(floats.data(), 2); }, "1.500000\t-2.250000\t"},
      {"PrintDArr empty", [&] { PrintDArr(floats.data(), 0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BeginCapture();
    c.print();
    EXPECT_EQ(EndCapture(), c.output);
  }
}
