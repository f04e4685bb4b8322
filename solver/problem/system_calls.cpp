/*
 * Wraps POSIX calls for error texts, complete writes and the names of left-over files, keeping no
 * state between calls. MachineTag puts the host name through NameHash. LeftOversOfGoneProcesses
 * only reports names and deletes nothing.
 */
#include "problem/system_calls.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace covsolve::internal {
namespace {

// strerror_r returns the text (GNU) or a status for the buffer (POSIX); one
// of these two takes whichever this C library has.
[[maybe_unused]] const char* PickErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* PickErrorText(const char* result, const char* /*buffer*/) {
  return result;
}

}  // namespace

std::string SystemText(int error) {
  char buffer[256] = "";
  return PickErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

bool WriteAll(int descriptor, const char* bytes, std::size_t length) {
  std::size_t written = 0;
  // A write may accept fewer bytes than offered: if 4 of 10 go out, the next call offers the other
  // 6.
  while (written < length) {
    const ssize_t step = write(descriptor, bytes + written, length - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return true;
}

std::uint64_t NameHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : text) hash = (hash ^ byte) * 1099511628211ULL;
  return hash;
}

std::string MachineTag() {
  char host[256] = "";
  // The last byte stays zero, so even a truncated name is terminated.
  gethostname(host, sizeof host - 1);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08llx",
                static_cast<unsigned long long>(NameHash(host) & 0xffffffffULL));
  return tag;
}

std::vector<std::string> LeftOversOfGoneProcesses(const std::string& folder,
                                                  const std::string& prefix) {
  std::vector<std::string> names;
  // Closed however the scan ends: a name's string may fail to allocate.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(
      opendir(folder.empty() ? "." : folder.c_str()), closedir);
  // A folder that cannot be opened gives the same empty list as one without matches.
  if (listing == nullptr) return names;
  while (const struct dirent* entry = readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Parsing ends at the first non-digit, so text may follow the number; without digits it gives
    // 0, skipped below.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == getpid()) continue;
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists under
    // another user, so only ESRCH counts as gone.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) names.push_back(name);
  }
  return names;
}

}  // namespace covsolve::internal
