#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classic/memory_budget.h"

namespace {

// Sets COVSOLVE_MEMORY_BUDGET for one test and restores it after.
class MemoryBudget : public testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv(kMemoryBudgetVariable);
    had_value_ = value != nullptr;
    if (had_value_) saved_ = value;
  }
  void TearDown() override {
    if (had_value_) {
      setenv(kMemoryBudgetVariable, saved_.c_str(), 1);
    } else {
      unsetenv(kMemoryBudgetVariable);
    }
  }

  bool had_value_ = false;
  std::string saved_;
};

unsigned long long MemAvailable() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr) return 0;
  char line[256];
  unsigned long long kibibytes = 0;
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) break;
  }
  std::fclose(meminfo);
  return kibibytes * 1024;
}

}  // namespace

TEST_F(MemoryBudget, TheVariableGivesMebibytes) {
  const struct {
    const char* value;
    unsigned long long bytes;
  } cases[] = {
      {"64", 64ULL << 20},
      {"0", 0},
      {"007", 7ULL << 20},
      {"17592186044415", 17592186044415ULL << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv(kMemoryBudgetVariable, c.value, 1);
    TMemoryBudget budget = {};
    testing::internal::CaptureStderr();

    const int read = ReadMemoryBudget(&budget);

    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read, 1);
    EXPECT_EQ(budget.Bytes, c.bytes);
    EXPECT_STREQ(budget.Source, "COVSOLVE_MEMORY_BUDGET");
  }
}

// Anything but digits, or more MiB than 64 bits of bytes hold, is turned
// down with one line on standard error that quotes it safely.
TEST_F(MemoryBudget, AMalformedValueIsTurnedDownWithOneLine) {
  const struct {
    const char* value;
    const char* quoted;
  } cases[] = {
      {"12x", "12x"},
      {"-1", "-1"},
      {"+5", "+5"},
      {" 5", " 5"},
      {"1.5", "1.5"},
      {"64M", "64M"},
      {"17592186044416", "17592186044416"},
      {"99999999999999999999999", "99999999999999999999999"},
      {"\x1B[2J", "\\x1B[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv(kMemoryBudgetVariable, c.value, 1);
    TMemoryBudget budget = {};
    testing::internal::CaptureStderr();

    const int read = ReadMemoryBudget(&budget);

    EXPECT_EQ(read, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("covsolve: COVSOLVE_MEMORY_BUDGET is \"") + c.quoted +
                  "\": it must be a whole number of MiB, from 0 to 17592186044415\n");
  }
}

// Unset or empty, the budget is the memory the machine has available.
TEST_F(MemoryBudget, WithoutTheVariableTheMachineSetsIt) {
  const unsigned long long available = MemAvailable();
  if (available == 0) GTEST_SKIP() << "no MemAvailable in /proc/meminfo";
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "an address-space limit is set";
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value == nullptr ? "unset" : "empty");
    if (value == nullptr) {
      unsetenv(kMemoryBudgetVariable);
    } else {
      setenv(kMemoryBudgetVariable, value, 1);
    }
    TMemoryBudget budget = {};

    ASSERT_EQ(ReadMemoryBudget(&budget), 1);

    EXPECT_STREQ(budget.Source, "the memory available");
    // What the machine has available moves a little between two looks.
    EXPECT_GT(budget.Bytes, available / 2);
    EXPECT_LT(budget.Bytes, available * 2);
  }
}

namespace {

// In a child: limits the address space to 64 MiB beyond what is in use and
// ends with status 0 when the budget is the room left under that limit.
[[noreturn]] void ReadBudgetUnderALimit() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) std::_Exit(2);
  std::fclose(statm);
  const unsigned long long in_use = pages * static_cast<unsigned long long>(getpagesize());
  const unsigned long long room = 64ULL << 20;
  const rlimit limit = {in_use + room, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  TMemoryBudget budget = {};
  const bool limited =
      ReadMemoryBudget(&budget) == 1 && budget.Source != nullptr &&
      std::strcmp(budget.Source, "the room left under the address-space limit") == 0 &&
      budget.Bytes <= room && budget.Bytes > room / 2;
  std::_Exit(limited ? 0 : 1);
}

}  // namespace

// Under an address-space limit (ulimit -v) the budget is the room left
// under it, when that is smaller. Run in a child, which alone takes the
// limit.
TEST_F(MemoryBudget, AnAddressSpaceLimitSetsItWhenSmaller) {
  unsetenv(kMemoryBudgetVariable);
  EXPECT_EXIT(ReadBudgetUnderALimit(), testing::ExitedWithCode(0), "");
}
