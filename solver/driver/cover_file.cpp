#include "driver/cover_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kInstanceSuffix = ".txt";
constexpr const char* kCoverSuffix = ".sol";

// The last component of `path`: what follows the last '/'.
std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? std::string(path) : std::string(slash + 1);
}

// The file's text: the cost, then the columns from 1.
std::string CoverText(long long cost, const int* cols, int num_cols) {
  std::string text = std::to_string(cost) + "\n";
  for (int i = 0; i < num_cols; i++) {
    if (i > 0) text += ' ';
    text += std::to_string(cols[i] + 1);
  }
  text += '\n';
  return text;
}

// Writes all of `text` to `descriptor`; false with errno set when a write
// fails.
bool WriteAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return true;
}

// The temporary file beside `path`, hidden and named for this process:
// only this run could have made it, so a copy left by an earlier process
// of the same id (killed while it wrote) may be replaced.
int CreateTemporary(const std::string& temporary) {
  int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0) {
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  return descriptor;
}

std::string TemporaryPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + ".tmp";
}

bool ReportWriteFault(const std::string& path, int error, int* error_out) {
  *error_out = error;
  std::fprintf(stderr, "covsolve: %s: cannot write the cover file: %s\n", path.c_str(),
               std::strerror(error));
  return false;
}

}  // namespace

std::string CoverFilePath(const char* folder, const char* instance_path) {
  std::string name = BaseName(instance_path);
  const std::size_t suffix = std::strlen(kInstanceSuffix);
  if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kInstanceSuffix) == 0) {
    name.resize(name.size() - suffix);
  }
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  return path + name + kCoverSuffix;
}

bool WriteCoverFile(const std::string& path, long long cost, const int* cols, int num_cols,
                    int* error_out) {
  const std::string temporary = TemporaryPath(path);
  const int descriptor = CreateTemporary(temporary);
  if (descriptor < 0) return ReportWriteFault(path, errno, error_out);
  // Synced before the rename, so that after a crash the name holds either
  // the old file or the whole new one.
  int error = 0;
  if (!WriteAll(descriptor, CoverText(cost, cols, num_cols)) || fsync(descriptor) != 0) {
    error = errno;
  }
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return true;
  unlink(temporary.c_str());
  return ReportWriteFault(path, error, error_out);
}
