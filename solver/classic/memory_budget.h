#pragma once

// How much memory an instance's problem record may take. The record's dense
// arrays grow with rows times columns whatever the file holds, so the batch
// compares what a record would need with this budget before building it.
//
// The budget is the number of MiB that COVSOLVE_MEMORY_BUDGET gives when it
// is set and not empty; otherwise the smaller of the memory the machine has
// available (MemAvailable in /proc/meminfo, where there is one) and the room
// left under the address-space limit (ulimit -v), where one is set.
constexpr const char* kMemoryBudgetVariable = "COVSOLVE_MEMORY_BUDGET";

// The largest budget the variable may give: its bytes fit 64 bits.
constexpr unsigned long long kLargestMemoryBudgetMiB = 17592186044415ULL;  // (2^64 - 1) / 2^20

struct TMemoryBudget {
  unsigned long long Bytes;  // UINT64_MAX when nothing known limits the record
  const char* Source;        // what set it, for messages; null when nothing did
};

// Returns 1 with the budget in *budget. Returns 0 when COVSOLVE_MEMORY_BUDGET
// is set to anything but a whole number of MiB from 0 to
// kLargestMemoryBudgetMiB (digits only), after one line on standard error
// that quotes it.
int ReadMemoryBudget(TMemoryBudget* budget);
