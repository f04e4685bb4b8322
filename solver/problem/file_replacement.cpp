#include "problem/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "problem/system_calls.h"

namespace covsolve::internal {
namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMostLinks = 40;
// Names tried for the new file before giving up: each is random, so that a
// clash is a matter of chance, not of the name replaced.
constexpr int kNameTries = 100;

// The folder part of `path`, with its last '/', or "" when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, ".covsolve-%016llx-%s-",
                static_cast<unsigned long long>(NameHash(target)), MachineTag().c_str());
  return prefix;
}

namespace {

std::string TemporaryName(const std::string& folder, const std::string& prefix) {
  constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kLetters) - 2);
  std::string name = folder + prefix + std::to_string(getpid()) + "-";
  for (int i = 0; i < 6; i++) name += kLetters[letter(device)];
  return name;
}

// Removes the new files of `prefix` in `folder` whose writers, processes
// of this machine, are gone: what a kill in the middle of a replacement
// left behind. Those of a writer still running are its own.
void ReclaimLeftOvers(const std::string& folder, const std::string& prefix) {
  for (const std::string& name : LeftOversOfGoneProcesses(folder, prefix)) {
    unlink((folder + name).c_str());
  }
}

// Creates a new file named after `prefix` in `folder`, as any new file is
// made (mode 0666 less the umask): its descriptor and *name, or -1 with
// errno set.
int CreateNamed(const std::string& folder, const std::string& prefix, std::string* name) {
  for (int attempt = 0; attempt < kNameTries; attempt++) {
    *name = TemporaryName(folder, prefix);
    const int descriptor = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  errno = EEXIST;
  return -1;
}

// An unnamed file in `folder`, or -1 with errno set. Its name comes from
// linking /proc/self/fd/N, so without /proc none is made.
int CreateUnnamed(const std::string& folder) {
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the unnamed file open at `descriptor` a name of its own in
// `folder`, after `prefix`.
bool NameUnnamed(int descriptor, const std::string& folder, const std::string& prefix,
                 std::string* name) {
  const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor);
  for (int attempt = 0; attempt < kNameTries; attempt++) {
    *name = TemporaryName(folder, prefix);
    if (linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) break;
  }
  name->clear();
  return false;
}

// Syncs `folder`, so that the rename is on the disk too.
void SyncFolder(const std::string& folder) {
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

std::string FollowLinks(const std::string& path, int* error) {
  *error = 0;
  std::string at = path;
  for (int links = 0; links <= kMostLinks; links++) {
    struct stat status = {};
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    const std::size_t room = static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX);
    std::vector<char> target(room + 1);
    const ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0) return at;
    const std::string link(target.data(), static_cast<std::size_t>(length));
    at = !link.empty() && link[0] == '/' ? link : FolderOf(at) + link;
  }
  *error = ELOOP;
  return at;
}

FileReplacement::FileReplacement(const std::string& path) {
  if (path.find('\0') != std::string::npos || path.empty()) {
    Fail(path.empty() ? ENOENT : EINVAL);
    return;
  }
  int error = 0;
  target_ = FollowLinks(path, &error);
  if (error != 0) {
    Fail(error);
    return;
  }
  struct stat status = {};
  if (stat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    Fail(S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP);
    return;
  }
  folder_ = FolderOf(target_);
  prefix_ = TemporaryPrefix(target_);
  ReclaimLeftOvers(folder_, prefix_);
  descriptor_ = CreateUnnamed(folder_);
  if (descriptor_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    descriptor_ = CreateNamed(folder_, prefix_, &temporary_);
  }
  if (descriptor_ < 0) Fail(errno);
}

FileReplacement::~FileReplacement() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

std::string FileReplacement::why() const {
  if (error_ == ENOTSUP) return "it is not a regular file";
  return SystemText(error_);
}

bool FileReplacement::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

bool FileReplacement::Write(const char* bytes, std::size_t length) {
  if (error_ != 0) return false;
  return WriteAll(descriptor_, bytes, length) || Fail(errno);
}

bool FileReplacement::Commit() {
  if (error_ != 0) return false;
  // Synced before the rename, so that after a crash the name holds either
  // the old file or the whole new one.
  if (fsync(descriptor_) != 0) return Fail(errno);
  if (temporary_.empty() && !NameUnnamed(descriptor_, folder_, prefix_, &temporary_)) {
    return Fail(errno);
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) return Fail(errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
  committed_ = true;
  SyncFolder(folder_);
  return true;
}

}  // namespace covsolve::internal
