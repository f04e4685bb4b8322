#pragma once

#include <cstddef>
#include <string>

// Replacing a file whole or not at all, for the files a run writes (cover
// files, checkpoints): the new contents go into a new file beside the one
// they replace, which is synced and renamed over it, so that a reader, a
// crash or a kill at any moment sees the old file or the whole new one.
//
// The new file has no name while it is written (O_TMPFILE), so that a kill
// in the middle of a long write leaves nothing behind; it is given a name
// of its own (the target's, the machine's, the writer's process and random
// characters) only for the moment of the rename, so that two writers of
// the same file never share one. Where the file system cannot make
// unnamed files, the named file is made from the start. What a kill in
// that moment (or, without unnamed files, in the write) leaves behind is
// removed by the next replacement of the same target from this machine,
// once its writer's process is gone.
//
// A symbolic link is followed to the file it names, which is replaced; the
// link stays a link. Something there that is not a regular file (a device,
// a FIFO, a folder) is not replaced: the replacement fails with ENOTSUP.

namespace covsolve::internal {

class FileReplacement {
 public:
  // Starts replacing `path`; error() says whether the new file could be
  // made.
  explicit FileReplacement(const std::string& path);
  // A replacement not committed leaves nothing behind.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Appends `length` bytes; false, with error() set, when they cannot be
  // written (or an earlier step failed).
  bool Write(const char* bytes, std::size_t length);
  // Syncs the new file, renames it over the file it replaces and syncs the
  // folder; false, with error() set, when any of that fails (the old file
  // then stays as it was).
  bool Commit();

  // The errno of the first step that failed; 0 while none has.
  int error() const { return error_; }
  // That fault in words: the system's text, or "it is not a regular file".
  std::string why() const;
  // The file that is replaced: `path` with its symbolic links followed.
  const std::string& target() const { return target_; }

 private:
  bool Fail(int error);

  std::string target_;
  std::string folder_;     // target_'s, with its '/', or "" for the working folder
  std::string prefix_;     // of the names of the new files replacing target_
  std::string temporary_;  // the new file's name, once it has one
  int descriptor_ = -1;
  bool committed_ = false;
  int error_ = 0;
};

// The start of the names of the new files that replace `target` from this
// machine: ".covsolve-", a hash of the target's name and one of the
// machine's; the writer's process and random characters follow. Short
// whatever the length of the name replaced.
std::string TemporaryPrefix(const std::string& target);

// `path` with its symbolic links followed, as far as they lead: the file
// that writing to `path` would write (which need not exist yet). `path`
// itself when it is no link; ELOOP in *error after too many links.
std::string FollowLinks(const std::string& path, int* error);

}  // namespace covsolve::internal
