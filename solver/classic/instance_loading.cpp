#include "classic/instance_loading.h"

#include <cstdio>

#include "classic/console.h"
#include "classic/instance_lists.h"
#include "classic/instance_reader.h"
#include "classic/memory_budget.h"
#include "classic/problem_record.h"
#include "classic/record_build.h"

namespace {

// The bounds and covers are single-precision sums of costs. They are exact,
// and the method sound, only for costs of at least 0 whose total stays
// within 2^24, where every whole number is a float; outside that range a
// cover may be lost to rounding. The costs are checked as the file's
// integers, before any conversion: a cost of 2^24 + 1 would become 2^24 as a
// float and slip through.
constexpr long long kLargestExactCostTotal = 16777216;

bool CostsWithinExactRange(const char* path, const TInstanceLists& instance) {
  long long total = 0;
  int passing_column = -1;  // the column that takes the total past the limit
  for (int c = 0; c < instance.NumCol; c++) {
    const long long cost = instance.Cost[c];
    if (cost < 0) {
      SayLoaderMessage("\n%s: column %d costs %lld; costs below 0 are not supported\n", path,
                       c + 1, cost);
      return false;
    }
    total += cost;  // at most NumCol times INT_MAX: no overflow
    if (passing_column < 0 && total > kLargestExactCostTotal) passing_column = c;
  }
  if (passing_column >= 0) {
    SayLoaderMessage(
        "\n%s: the costs add up to %lld, more than %lld: single-precision sums of them would "
        "not be exact (column %d, costing %d, takes the total past %lld)\n",
        path, total, kLargestExactCostTotal, passing_column + 1, instance.Cost[passing_column],
        kLargestExactCostTotal);
    return false;
  }
  return true;
}

// A record that would need more than the budget is turned down before any
// of it is allocated.
bool RecordWithinBudget(const char* path, const TInstanceLists& instance) {
  TMemoryBudget budget = {};
  if (ReadMemoryBudget(&budget) == 0) return false;
  const unsigned long long needed = ProblemRecordBytes(instance);
  if (budget.Source == nullptr || needed <= budget.Bytes) return true;
  SayLoaderMessage(
      "\n%s: the problem record would need %s of memory, more than the budget of %llu MiB (%s)\n",
      path, DescribeBytes(needed).Text, budget.Bytes >> 20, budget.Source);
  return false;
}

}  // namespace

int LoadInstanceLists(const char* name, const TInstanceLists& instance) {
  TGlobalS record = {};
  const bool loaded = CostsWithinExactRange(name, instance) &&
                      RecordWithinBudget(name, instance) &&
                      BuildProblemRecord(name, instance, &record) == 1;
  GS = loaded ? record : TGlobalS{};
  return loaded ? 1 : 0;
}

int LoadInstance(const char* path) {
  TInstanceLists instance = {};
  if (ReadInstanceLists(path, &instance) == 0) return 0;
  const int loaded = LoadInstanceLists(path, instance);
  FreeInstanceLists(&instance);
  return loaded;
}
