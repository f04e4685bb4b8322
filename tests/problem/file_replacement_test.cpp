// Replacing a file whole or not at all (problem/file_replacement.h): what
// is replaced, what is refused, and what a replacement leaves behind.
#include "problem/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

using covsolve::internal::FileReplacement;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  const std::string command = "ls -A '" + folder + "'";
  FILE* listing = popen(command.c_str(), "r");
  char line[512];
  while (listing != nullptr && std::fgets(line, sizeof line, listing) != nullptr) {
    std::string name = line;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.insert(name);
  }
  if (listing != nullptr) pclose(listing);
  return names;
}

// Writes `text` as the new contents of `path`; the replacement's errno, 0
// when it was committed.
int Replace(const std::string& path, const std::string& text) {
  FileReplacement file(path);
  file.Write(text.data(), text.size());
  return file.Commit() ? 0 : file.error();
}

// A file is replaced, or made; a link is followed, and stays a link, even
// a link to a file not made yet; what is no regular file is left as it is;
// a replacement not committed, or that fails, leaves no file behind.
TEST(FileReplacement, ReplacesRegularFilesThroughLinksAndLeavesTheRestAlone) {
  const std::string folder = WriteTempFolder();
  Put(folder + "/old", "old\n");
  ASSERT_EQ(symlink("old", (folder + "/link").c_str()), 0);
  ASSERT_EQ(symlink("later", (folder + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);

  EXPECT_EQ(Replace(folder + "/old", "new\n"), 0);
  EXPECT_EQ(Contents(folder + "/old"), "new\n");
  EXPECT_EQ(Replace(folder + "/made", "made\n"), 0);
  EXPECT_EQ(Contents(folder + "/made"), "made\n");
  EXPECT_EQ(Replace(folder + "/link", "through\n"), 0);
  EXPECT_EQ(Contents(folder + "/old"), "through\n");
  EXPECT_EQ(Replace(folder + "/dangling", "later\n"), 0);
  EXPECT_EQ(Contents(folder + "/later"), "later\n");
  struct stat status = {};
  ASSERT_EQ(lstat((folder + "/link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));

  const struct {
    const char* name;
    int error;
  } refused[] = {{"/fifo", ENOTSUP}, {"/sub", EISDIR}, {"/missing/file", ENOENT}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Replace(folder + c.name, "x\n"), c.error);
  }
  {
    FileReplacement abandoned(folder + "/old");
    abandoned.Write("abandoned\n", 10);
  }
  EXPECT_EQ(Contents(folder + "/old"), "through\n");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"old", "made", "link", "dangling", "later",
                                                  "fifo", "sub"}));
}

// What a writer killed in the middle of a replacement left is removed by
// the next replacement of the same target, once its process is gone; the
// new files of a writer still running, and those of other targets, stay.
TEST(FileReplacement, TheNextReplacementRemovesWhatAKilledWriterLeft) {
  const std::string folder = WriteTempFolder();
  const std::string target = folder + "/state";
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string prefix = covsolve::internal::TemporaryPrefix(target);
  const std::string left = prefix + std::to_string(gone) + "-abcdef";
  const std::string running = prefix + std::to_string(getppid()) + "-abcdef";
  const std::string other =
      covsolve::internal::TemporaryPrefix(folder + "/other") + std::to_string(gone) + "-abcdef";
  for (const std::string& name : {left, running, other}) Put(folder + "/" + name, "part");

  EXPECT_EQ(Replace(target, "whole\n"), 0);
  EXPECT_EQ(Contents(target), "whole\n");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"state", running, other}));
}

}  // namespace
