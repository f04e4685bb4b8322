#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "classic/instance_lists.h"
#include "classic/instance_reader.h"
#include "classic/memory.h"
#include "classic/problem_record.h"
#include "classic/record_build.h"
#include "support/test_support.h"

namespace {

// Small instances that reach every kind of array: empty rows, repeats, no
// rows, no columns.
const char* const kInstances[] = {
    "3 4\n1 2 3 4\n2 1 2\n1 3\n2 4 1\n",
    "3 3\n5 6 7\n1 1\n0\n3 3 1 3\n",
    "0 0\n",
    "0 3\n4 5 6\n",
    "2 0\n0\n0\n",
};

struct ListsAtExit {
  TInstanceLists instance = {};
  ~ListsAtExit() { FreeInstanceLists(&instance); }
};

// Reads `text` into list form; the test fails when it cannot.
void ReadLists(const std::string& path, TInstanceLists* instance) {
  BeginCapture();
  const int read = ReadInstanceLists(path.c_str(), instance);
  const std::string output = EndCapture();
  ASSERT_EQ(read, 1) << output;
}

// Lets every fallible allocation through again when a test ends.
struct AllocationsAtExit {
  ~AllocationsAtExit() { FailTryAllocationsAfter(-1); }
};

}  // namespace

// The budget is compared with this count, so it must be exactly what the
// build asks for: an array added to the record and not to the count would
// let records past the budget.
TEST(ProblemRecordBytes, IsWhatTheBuildAllocates) {
  for (const char* text : kInstances) {
    SCOPED_TRACE(text);
    ListsAtExit lists;
    ReadLists(WriteTempFile(text), &lists.instance);
    TGlobalS record = {};

    TakeTryAllocatedBytes();
    BeginCapture();
    const int built = BuildProblemRecord("instance", lists.instance, &record);
    EndCapture();
    const unsigned long long allocated = TakeTryAllocatedBytes();

    ASSERT_EQ(built, 1);
    EXPECT_EQ(ProblemRecordBytes(lists.instance), allocated);
    ReleaseRecord(&record);
  }
}

// Rows times columns overflows 64 bits long before any count reaches
// INT_MAX twice: the count saturates instead of wrapping to a small number.
TEST(ProblemRecordBytes, SaturatesInsteadOfWrapping) {
  const struct {
    int rows, cols;
    unsigned long long bytes;
    const char* text;
  } cases[] = {
      // The two dense parts, then 40 bytes per row and 48 per column.
      {1000, 100000, 2 * 4 * 1000 * 100000ULL + 1000 * 40ULL + 100000 * 48ULL,
       "768 MiB (804840000 bytes)"},
      {0, 0, 0, "0 MiB (0 bytes)"},
      {INT_MAX, INT_MAX, UINT64_MAX, "more than 17592186044415 MiB"},
      {INT_MAX, 1 << 30, UINT64_MAX, "more than 17592186044415 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
    TInstanceLists instance = {};  // no rows listed: RowStart is absent
    instance.NumRow = c.rows;
    instance.NumCol = c.cols;

    const unsigned long long bytes = ProblemRecordBytes(instance);

    EXPECT_EQ(bytes, c.bytes);
    EXPECT_STREQ(DescribeBytes(bytes).Text, c.text);
  }
}

// Whichever allocation fails, the build says so in one line, frees all it
// had (the sanitizer build's leak check sees to that) and leaves the
// caller's record untouched.
TEST(BuildProblemRecord, AnAllocationThatFailsLeavesNothingBehind) {
  AllocationsAtExit restore;
  for (const char* text : kInstances) {
    SCOPED_TRACE(text);
    ListsAtExit lists;
    ReadLists(WriteTempFile(text), &lists.instance);
    const std::string needs = DescribeBytes(ProblemRecordBytes(lists.instance)).Text;
    const std::string message =
        "\ninstance: the problem record needs " + needs + " of memory, which cannot be had\n";
    int failures = 0;
    for (long successes = 0;; successes++) {
      SCOPED_TRACE(successes);
      TGlobalS record = {};
      record.NumRow = -7;  // a mark: a failed build must not touch the record
      FailTryAllocationsAfter(successes);
      BeginCapture();
      const int built = BuildProblemRecord("instance", lists.instance, &record);
      const std::string output = EndCapture();
      FailTryAllocationsAfter(-1);
      if (built == 1) {
        EXPECT_EQ(output, "");
        ReleaseRecord(&record);
        break;
      }
      failures++;
      EXPECT_EQ(output, message);
      EXPECT_EQ(record.NumRow, -7);
      EXPECT_EQ(record.Cost, nullptr);
    }
    EXPECT_GE(failures, 4);  // the four arrays of the instance part at least
  }
}

// The same through Leggi, the reader's growing arrays included: the file is
// turned down with one line, and GS stays empty.
TEST(Leggi, AnAllocationThatFailsTurnsTheFileDownWithOneLine) {
  AllocationsAtExit restore;
  const std::string path = WriteTempFile(kInstances[1]);
  for (long successes = 0;; successes++) {
    SCOPED_TRACE(successes);
    FailTryAllocationsAfter(successes);
    BeginCapture();
    const int read = Leggi(path.c_str());
    const std::string output = EndCapture();
    FailTryAllocationsAfter(-1);
    if (read == 1) {
      EXPECT_EQ(output, "");
      DeleteGS();
      GS = TGlobalS{};
      break;
    }
    const bool reader = output.find(": out of memory: ") != std::string::npos;
    const bool builder = output.find(": the problem record needs ") != std::string::npos;
    EXPECT_TRUE(reader != builder) << output;
    EXPECT_EQ(output.rfind("\n" + path + ": ", 0), 0u) << output;
    EXPECT_EQ(output.find('\n', 1), output.size() - 1) << output;
    EXPECT_EQ(GS.Cost, nullptr);
    EXPECT_EQ(GS.Matrix, nullptr);
  }
}
