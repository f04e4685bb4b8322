/*
 * Joins the folder to the instance file's last path component, so instances of one name from
 * different folders get the same cover path.
 */
#include "driver/cover_file.h"

#include <cstring>

namespace {

constexpr const char* kInstanceSuffix = ".txt";
constexpr const char* kCoverSuffix = ".sol";

// The last component of `path`: what follows the last '/'.
std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? std::string(path) : std::string(slash + 1);
}

}  // namespace

std::string CoverFilePath(const char* folder, const char* instance_path) {
  std::string name = BaseName(instance_path);
  const std::size_t suffix = std::strlen(kInstanceSuffix);
  // The strict comparison keeps a name that is nothing but the suffix: ".txt" gives ".txt.sol",
  // not ".sol".
  if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kInstanceSuffix) == 0) {
    name.resize(name.size() - suffix);
  }
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  return path + name + kCoverSuffix;
}
