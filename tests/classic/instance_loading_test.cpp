// LoadInstance, the batch's step from a file to GS: the cost range checked on
// the file's integers and the memory budget, both before any dense array.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "classic/instance_loading.h"
#include "classic/memory_budget.h"
#include "classic/problem_record.h"
#include "support/batch_support.h"
#include "support/test_support.h"

namespace {

// Sets COVSOLVE_MEMORY_BUDGET for one case and restores what was there.
struct BudgetSetting {
  explicit BudgetSetting(const char* value) {
    const char* old = std::getenv(kMemoryBudgetVariable);
    had_ = old != nullptr;
    if (had_) saved_ = old;
    if (value != nullptr) {
      setenv(kMemoryBudgetVariable, value, 1);
    } else {
      unsetenv(kMemoryBudgetVariable);
    }
  }
  ~BudgetSetting() {
    if (had_) {
      setenv(kMemoryBudgetVariable, saved_.c_str(), 1);
    } else {
      unsetenv(kMemoryBudgetVariable);
    }
  }
  bool had_ = false;
  std::string saved_;
};

}  // namespace

// A cost of 2^24 + 1 is a float of 2^24: checked after the conversion it
// would pass. Checked as the file's integer it is turned down, and so is a
// total past INT_MAX, which the conversion would only reach by luck.
TEST(LoadInstance, TurnsDownCostsOutsideTheExactRangeAsTheFileHoldsThem) {
  const struct {
    const char* text;
    const char* budget;  // COVSOLVE_MEMORY_BUDGET, or null
    const char* message;  // after "\n<path>: ", or "" when the instance is loaded
  } cases[] = {
      {"1 1\n16777217\n1 1\n", nullptr,
       "the costs add up to 16777217, more than 16777216: single-precision sums of them would "
       "not be exact (column 1, costing 16777217, takes the total past 16777216)"},
      {"2 2\n2147483647 1\n1 1\n1 2\n", nullptr,
       "the costs add up to 2147483648, more than 16777216: single-precision sums of them would "
       "not be exact (column 1, costing 2147483647, takes the total past 16777216)"},
      {"2 3\n16777215 1 1\n1 1\n1 2\n", nullptr,
       "the costs add up to 16777217, more than 16777216: single-precision sums of them would "
       "not be exact (column 3, costing 1, takes the total past 16777216)"},
      {"2 2\n3 -1\n1 1\n1 2\n", nullptr, "column 2 costs -1; costs below 0 are not supported"},
      {"2 2\n16777215 1\n1 1\n1 2\n", nullptr, ""},
      {"2 2\n0 0\n1 1\n1 2\n", nullptr, ""},
      // The budget: 0 MiB takes nothing, 1 MiB takes a small record (2 rows
      // of 40 bytes, 2 columns of 48, 2 listed columns of 4, and two dense
      // parts of 2 x 2 ints: 216 bytes).
      {"2 2\n1 1\n1 1\n1 2\n", "0",
       "the problem record would need 1 MiB (216 bytes) of memory, more than the budget of 0 MiB "
       "(COVSOLVE_MEMORY_BUDGET)"},
      {"2 2\n1 1\n1 1\n1 2\n", "1", ""},
      {"2 2\n1 1\n1 1\n1 2\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BudgetSetting budget(c.budget);
    const std::string path = WriteTempFile(c.text);
    ReleaseGSAtExit release;

    BeginCapture();
    const int loaded = LoadInstance(path.c_str());
    const std::string output = EndCapture();

    if (c.message[0] == '\0') {
      EXPECT_EQ(loaded, 1);
      EXPECT_EQ(output, "");
      EXPECT_NE(GS.Matrix, nullptr);
    } else {
      EXPECT_EQ(loaded, 0);
      EXPECT_EQ(output, "\n" + path + ": " + c.message + "\n");
      EXPECT_EQ(GS.Cost, nullptr);
      EXPECT_EQ(GS.Matrix, nullptr);
      GS = TGlobalS{};
    }
  }
}
