/*
 * Settles one byte limit and a text naming where it came from. A non-empty environment setting
 * decides alone: it is parsed strictly, and a bad one gives a message and 0, with no fall back to
 * measuring. Otherwise the limit starts at UINT64_MAX and each system figure that can be read may
 * only lower it, so with neither figure nothing limits the record.
 */
#include "classic/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "problem/quoted_text.h"

namespace {

constexpr unsigned long long kMebibyte = 1ULL << 20;

// A whole number of MiB, digits only, within kLargestMemoryBudgetMiB.
bool ParseMebibytes(const char* text, unsigned long long* mebibytes) {
  unsigned long long value = 0;
  if (text[0] == '\0') return false;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(*c - '0');
    // Checked after every digit, so value is at most 17592186044415 before the next step and value
    // * 10 + 9 stays far below 2^64, however long the text is.
    if (value > kLargestMemoryBudgetMiB) return false;
  }
  *mebibytes = value;
  return true;
}

// MemAvailable of /proc/meminfo in bytes; false where there is none.
bool MemoryAvailable(unsigned long long* bytes) {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr) return false;
  char line[256];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
    unsigned long long kibibytes = 0;
    // A line with another label fails at the literal text and converts nothing, so the loop reads
    // on.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) {
      *bytes = kibibytes > UINT64_MAX / 1024 ? UINT64_MAX : kibibytes * 1024;
      found = true;
    }
  }
  std::fclose(meminfo);
  return found;
}

// The address space the process already takes (VmSize), 0 when unknown.
unsigned long long AddressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (!read || page_size <= 0) return 0;
  const unsigned long long size = static_cast<unsigned long long>(page_size);
  return pages > UINT64_MAX / size ? UINT64_MAX : pages * size;
}

// The room left under the address-space limit; false when there is none.
bool AddressSpaceLeft(unsigned long long* bytes) {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  const unsigned long long cap = static_cast<unsigned long long>(limit.rlim_cur);
  // An unknown size counts as 0 here, which leaves the whole limit as room.
  const unsigned long long used = AddressSpaceInUse();
  *bytes = cap > used ? cap - used : 0;
  return true;
}

}  // namespace

int ReadMemoryBudget(TMemoryBudget* budget) {
  const char* setting = std::getenv(kMemoryBudgetVariable);
  if (setting != nullptr && setting[0] != '\0') {
    unsigned long long mebibytes = 0;
    if (!ParseMebibytes(setting, &mebibytes)) {
      TQuotedText quoted;
      StartQuote(&quoted);
      QuoteBytes(&quoted, setting, std::strlen(setting));
      std::fflush(stdout);
      std::fprintf(stderr,
                   "covsolve: %s is \"%s\": it must be a whole number of MiB, from 0 to %llu\n",
                   kMemoryBudgetVariable, quoted.Text, kLargestMemoryBudgetMiB);
      return 0;
    }
    *budget = {mebibytes * kMebibyte, kMemoryBudgetVariable};
    return 1;
  }
  *budget = {UINT64_MAX, nullptr};
  unsigned long long bytes = 0;
  if (MemoryAvailable(&bytes)) *budget = {bytes, "the memory available"};
  // The strict comparison keeps the first source on a tie. With 8 GiB available and 2 GiB left
  // under the limit, the budget becomes 2 GiB and names the limit.
  if (AddressSpaceLeft(&bytes) && bytes < budget->Bytes) {
    *budget = {bytes, "the room left under the address-space limit"};
  }
  return 1;
}
