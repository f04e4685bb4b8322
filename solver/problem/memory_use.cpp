/*
 * Measures what the process holds and may hold from /proc, sysconf and the control groups' files,
 * and turns byte counts into text. The upper bound starts at physical memory and is lowered by
 * each memory limit found on the way from the process's own group up to the root. Zero means
 * "unknown" or "no limit" throughout, so it is tested before a minimum is taken. Nothing is
 * cached: each call asks the system again.
 */
#include "problem/memory_use.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace covsolve::internal {
namespace {

// The number a control group's file holds; 0 for "max", none or junk.
std::uint64_t LimitIn(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  // A string of digits can still exceed 64 bits; stoull then throws, and the value counts as no
  // limit.
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return 0;
  }
}

// The smallest limit set on the group at `group` (a path below `root`)
// and the groups above it; 0 when none is.
std::uint64_t GroupLimit(const std::string& root, std::string group, const char* file) {
  std::uint64_t least = 0;
  for (;;) {
    const std::uint64_t limit = LimitIn(root + group + "/" + file);
    // cgroup v1 says "no limit" with a number near 2^63.
    if (limit > 0 && limit < (std::uint64_t{1} << 62)) least = least == 0 ? limit : std::min(least, limit);
    if (group.empty() || group == "/") break;
    // "/a/b" becomes "/a", then "", which reads the file in root itself and ends the loop.
    const std::size_t slash = group.rfind('/');
    group = slash == std::string::npos || slash == 0 ? "" : group.substr(0, slash);
  }
  return least;
}

}  // namespace

std::uint64_t ResidentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  // statm counts in pages; the total size is read only to reach the resident count behind it.
  const int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t UsableMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  std::uint64_t usable = pages > 0 && page > 0
                             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                             : 0;
  // Each line of /proc/self/cgroup: "ID:CONTROLLERS:PATH"; v2's has ID 0
  // and no controllers.
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    // Only the first two colons split the line, so a path may hold colons itself. "0::/a" gives no
    // controllers and the path "/a".
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::uint64_t limit = 0;
    if (controllers.empty()) {
      limit = GroupLimit("/sys/fs/cgroup", path, "memory.max");
    } else {
      std::stringstream names(controllers);
      std::string name;
      while (std::getline(names, name, ',')) {
        if (name == "memory") limit = GroupLimit("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes");
      }
    }
    if (limit > 0) usable = usable == 0 ? limit : std::min(usable, limit);
  }
  return usable;
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::string BytesText(std::uint64_t bytes) {
  const char* units[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // Stopping at unit 3 keeps the index inside units, so 2^50 bytes read "1024.0 TB".
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    unit++;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace covsolve::internal
