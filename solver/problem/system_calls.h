#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Small pieces that the files this program writes share: the text of a
// system error, a whole buffer written, and the names of files that
// processes of this machine left behind when they were killed.

namespace covsolve::internal {

// A file that cannot be used: what() is "PATH: WHY".
class PathFault : public std::runtime_error {
 public:
  PathFault(const std::string& path, const std::string& why)
      : std::runtime_error(path + ": " + why), path_(path), why_(why) {}
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

// The text of errno value `error` ("No space left on device"), without
// strerror's shared buffer.
std::string SystemText(int error);

// Writes `length` bytes to `descriptor`, again after an interrupted write;
// false with errno set when the write fails.
bool WriteAll(int descriptor, const char* bytes, std::size_t length);

// A 64-bit hash of `text` (FNV-1a), for short names.
std::uint64_t NameHash(const std::string& text);

// Eight hexadecimal digits for this machine (a hash of its name), so that
// the names one machine gives its files differ from another's on a shared
// folder.
std::string MachineTag();

// The names in `folder` ("" for the working one) that start with `prefix`
// followed by the number of a process of this machine, other than this
// one, that is gone: what a killed process left. May throw
// std::bad_alloc, the folder's listing closed.
std::vector<std::string> LeftOversOfGoneProcesses(const std::string& folder,
                                                  const std::string& prefix);

}  // namespace covsolve::internal
