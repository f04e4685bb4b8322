#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// The test program's own temporary folder, made on first use and removed,
// with what the tests wrote into it, when the program ends. A death test's
// child that ends through exit runs this destructor too; only the process
// that made the folder removes it, or the tests after the death test would
// find it gone.
struct TemporaryFolder {
  std::string path;
  pid_t owner = getpid();
  TemporaryFolder() {
    std::string pattern = ::testing::TempDir() + "covsolve_test_XXXXXX";
    // mkdtemp replaces the X's in the buffer itself. On failure `path` stays empty, which tells
    // the destructor to remove nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder";
      return;
    }
    path = pattern;
  }
  ~TemporaryFolder() {
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    if (!path.empty() && getpid() == owner) std::filesystem::remove_all(path, ignored);
  }
};

std::string TempFolder() {
  static const TemporaryFolder folder;
  return folder.path;
}

}  // namespace

std::string WriteTempFile(const std::string& content) {
  static int counter = 0;
  const std::string path = TempFolder() + "/file" + std::to_string(++counter) + ".txt";
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string WriteTempFolder() {
  static int counter = 0;
  const std::string path = TempFolder() + "/folder" + std::to_string(++counter);
  if (mkdir(path.c_str(), 0755) != 0) ADD_FAILURE() << "cannot make " << path;
  return path;
}

void FeedStdin(const std::string& content) {
  const std::string path = WriteTempFile(content);
  if (std::freopen(path.c_str(), "r", stdin) == nullptr) ADD_FAILURE() << "cannot reopen stdin";
}

std::string OrlibPath(const std::string& file_name) {
  const char* folder = std::getenv("COVSOLVE_ORLIB");
  // The environment variable wins over the folder beside the project; an unreadable file counts as
  // absent.
  const std::string path =
      (folder != nullptr ? std::string(folder) : std::string(COVSOLVE_SOURCE_DIR) + "/../shared/orlib") +
      "/" + file_name;
  return access(path.c_str(), R_OK) == 0 ? path : "";
}

std::string SharedPath(const std::string& relative) {
  const std::string path = std::string(COVSOLVE_SOURCE_DIR) + "/../shared/" + relative;
  return access(path.c_str(), R_OK) == 0 ? path : "";
}

std::string SourcePath(const std::string& relative) {
  return std::string(COVSOLVE_SOURCE_DIR) + "/" + relative;
}

std::string ProjectVersion() {
  std::ifstream file(SourcePath("CMakeLists.txt"));
  std::stringstream text;
  text << file.rdbuf();
  std::smatch found;
  const std::string whole = text.str();
  if (!std::regex_search(whole, found,
                         std::regex("\nproject\\(covsolve VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)[ )]"))) {
    return "";
  }
  return found[1].str();
}

void BeginCapture() {
  // Text buffered earlier must leave first, or it would show up in the capture.
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
}

std::string EndCapture() {
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}
