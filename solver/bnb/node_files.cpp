/*
 * Moves batches of open nodes between memory and disk. The first write makes a private folder,
 * after clearing those that dead processes left; each batch then becomes one file holding a magic
 * text, a header, the framed nodes and a checksum. The batch record filled in by the write is what
 * the read later checks the file against, so the two must stay together. A mutex guards the
 * folder, the batch counter, the byte total and the lazily made core hash, but is not held during
 * file input and output.
 */
#include "bnb/node_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "bnb/node_codec.h"
#include "problem/system_calls.h"

namespace covsolve::internal {
namespace {

constexpr const char* kMagic = "covsolve nodes\n";
constexpr std::int32_t kLayout = 1;
// Bytes gathered before they are written.
constexpr std::size_t kWriteBytes = 1u << 20;

std::string WithSlash(std::string folder) {
  if (folder.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    // An empty $TMPDIR counts as unset, so the folder is never empty when its last character is
    // looked at below.
    folder = temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

// The start of the names of the folders of this machine's searches.
std::string FolderPrefix() { return "covsolve-nodes-" + MachineTag() + "-"; }

// Removes `folder`'s batch files and then the folder itself.
void RemoveFolder(const std::string& folder) {
  if (DIR* listing = opendir(folder.c_str())) {
    std::vector<std::string> names;
    // If memory runs out, the listing is still closed and the names gathered so far are still
    // removed.
    try {
      while (const struct dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".nodes") == 0) {
          names.push_back(name);
        }
      }
    } catch (const std::bad_alloc&) {
    }
    closedir(listing);
    for (const std::string& name : names) unlink((folder + "/" + name).c_str());
  }
  // Fails, leaving the folder in place, when anything but batch files is still in it.
  rmdir(folder.c_str());
}

// Removes the folders in `parent` of this machine's searches whose
// processes are gone.
void ReclaimLeftOvers(const std::string& parent, const std::string& prefix) {
  std::vector<std::string> gone;
  // Reclaiming is optional: without the memory for it, the search goes on and makes its own
  // folder.
  try {
    gone = LeftOversOfGoneProcesses(parent, prefix);
  } catch (const std::bad_alloc&) {
  }
  for (const std::string& name : gone) RemoveFolder(parent + name);
}

}  // namespace

NodeFiles::NodeFiles(std::string folder, const CoverInstance& core)
    : parent_(WithSlash(std::move(folder))), core_(core) {
  std::random_device device;
  search_id_ = (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

NodeFiles::~NodeFiles() {
  // The trailing '/' is cut off because RemoveFolder puts its own before each name.
  if (!folder_.empty()) RemoveFolder(folder_.substr(0, folder_.size() - 1));
}

// Takes mutex_, which is not recursive, so a caller must not hold it already.
std::uint64_t NodeFiles::CoreHash() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hashed_) {
    core_hash_ = InstanceHash(core_);
    hashed_ = true;
  }
  return core_hash_;
}

bool NodeFiles::MakeFolder(std::string* why) {
  const std::string prefix = FolderPrefix();
  ReclaimLeftOvers(parent_, prefix);
  std::mt19937_64 random(search_id_);
  for (int attempt = 0; attempt < 100; attempt++) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%ld-%06llx", prefix.c_str(), static_cast<long>(getpid()),
                  static_cast<unsigned long long>(random() & 0xffffff));
    const std::string folder = parent_ + name;
    // mkdir fails on an existing name, so success means that the folder is new and this search's
    // alone.
    if (mkdir(folder.c_str(), 0700) == 0) {
      folder_ = folder + "/";
      return true;
    }
    // Only a name already taken is worth another try; any other error would meet the next name
    // too.
    if (errno != EEXIST) {
      *why = "cannot make a folder for the open nodes in " + parent_ + ": " + SystemText(errno);
      return false;
    }
  }
  *why = "cannot make a folder for the open nodes in " + parent_ + ": " + SystemText(EEXIST);
  return false;
}

bool NodeFiles::Write(const std::vector<std::unique_ptr<OpenNode>>& nodes, std::uint64_t memory,
                      NodeBatch* batch, std::string* why) {
  // Fetched before the lock below, since CoreHash locks the same mutex.
  const std::uint64_t core_hash = CoreHash();
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder_.empty() && !MakeFolder(why)) return false;
    char text[64];
    // The counter moves on even if the write then fails, so no name is used twice by this search.
    std::snprintf(text, sizeof text, "%016llx-%lld.nodes",
                  static_cast<unsigned long long>(search_id_), next_batch_++);
    name = text;
    batch->folder = folder_;
  }
  batch->name = name;
  batch->owned = true;
  batch->nodes = static_cast<long long>(nodes.size());
  batch->memory = memory;
  // Starts at infinity, so that the first node's bound replaces it.
  batch->least_bound = HUGE_VAL;
  for (const auto& node : nodes) batch->least_bound = std::min(batch->least_bound, node->bound);
  const std::string path = batch->path();
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    *why = path + ": " + SystemText(errno);
    return false;
  }
  PieceWriter writer(kWriteBytes, [descriptor](const char* bytes, std::size_t size) {
    return WriteAll(descriptor, bytes, size);
  });
  ByteWriter& out = writer.out();
  out.Append(kMagic, std::strlen(kMagic));
  out.I32(kLayout);
  out.U64(search_id_);
  out.U64(core_hash);
  out.I32(core_.num_rows());
  out.I32(core_.num_cols());
  out.U64(nodes.size());
  NodeWriter frames;
  bool written = true;
  for (const auto& node : nodes) {
    frames.Write(*node, &out);
    if (!(written = writer.Flush(false))) break;
  }
  if (written) written = writer.Finish();
  // Saved before close, which may overwrite errno.
  const int error = written ? 0 : errno;
  // close runs whether or not the writing succeeded, and its own failure counts as a failed write,
  // since some file systems report a full disk only then.
  if (close(descriptor) != 0 && written) {
    written = false;
    *why = path + ": " + SystemText(errno);
  } else if (!written) {
    *why = path + ": " + SystemText(error);
  }
  if (!written) {
    unlink(path.c_str());
    return false;
  }
  // Read refuses a file whose size differs from this.
  batch->file_bytes = writer.written();
  std::lock_guard<std::mutex> lock(mutex_);
  disk_bytes_ += batch->file_bytes;
  return true;
}

std::vector<std::unique_ptr<OpenNode>> NodeFiles::Read(const NodeBatch& batch) {
  const std::uint64_t core_hash = CoreHash();
  const std::string path = batch.path();
  // O_NONBLOCK keeps the open from hanging should the path name a FIFO; the check for a regular
  // file then rejects it.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) throw NodeFileFault(path, "cannot be opened: " + SystemText(errno));
  struct stat status = {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != batch.file_bytes) {
    close(descriptor);
    throw NodeFileFault(path, "is not the file of open nodes that was written");
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(batch.file_bytes));
  } catch (const std::bad_alloc&) {
    close(descriptor);
    throw;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t step = read(descriptor, &bytes[done], bytes.size() - done);
    if (step < 0 && errno == EINTR) continue;
    // A read of 0 bytes means that the file ended early; errno is not set then, so EIO stands in.
    if (step <= 0) {
      const int error = step < 0 ? errno : EIO;
      close(descriptor);
      throw NodeFileFault(path, "cannot be read: " + SystemText(error));
    }
    done += static_cast<std::size_t>(step);
  }
  close(descriptor);
  const std::size_t magic = std::strlen(kMagic);
  // The size is tested first, so that the subtractions cannot wrap: with the 15 bytes of magic and
  // 8 of checksum, a file under 23 bytes is damaged. The checksum covers all bytes before it,
  // magic included.
  if (bytes.size() < magic + 8 || bytes.compare(0, magic, kMagic) != 0 ||
      ByteReader(bytes.data() + bytes.size() - 8, 8).U64() !=
          Crc32(0, bytes.data(), bytes.size() - 8)) {
    throw NodeFileFault(path, "is damaged");
  }
  std::vector<std::unique_ptr<OpenNode>> nodes;
  try {
    ByteReader in(bytes.data() + magic, bytes.size() - magic - 8);
    if (in.I32() != kLayout) throw ByteFault("another layout");
    in.U64();  // the search that wrote it
    // The operands are read from left to right, in the order Write put them, so they cannot be
    // rearranged.
    if (in.U64() != core_hash || in.I32() != core_.num_rows() || in.I32() != core_.num_cols()) {
      throw ByteFault("written for another core");
    }
    const std::uint64_t count = in.U64();
    // Checked before the count sizes the reservation and drives the loop.
    if (count != static_cast<std::uint64_t>(batch.nodes)) throw ByteFault("another batch");
    NodeReader frames(core_.num_rows(), core_.num_cols());
    nodes.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t k = 0; k < count; k++) nodes.push_back(frames.ReadFramed(&in));
    if (!in.AtEnd()) throw ByteFault("bytes follow the last node");
  } catch (const ByteFault& fault) {
    throw NodeFileFault(path, std::string("is damaged: ") + fault.what());
  }
  // Reached only once every node is decoded; after a fault the file stays on disk.
  Discard(batch);
  return nodes;
}

void NodeFiles::Discard(const NodeBatch& batch) {
  // A checkpoint's file is left in place, and was never added to disk_bytes_ here.
  if (!batch.owned) return;
  unlink(batch.path().c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  // The min keeps the unsigned total from wrapping: taking 150 from 100 gives 0.
  disk_bytes_ -= std::min(disk_bytes_, batch.file_bytes);
}

std::uint64_t NodeFiles::disk_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disk_bytes_;
}

std::string NodeFiles::own_folder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

}  // namespace covsolve::internal
