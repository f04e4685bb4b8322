#include "bnb/checkpoint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "bnb/node_codec.h"
#include "problem/file_replacement.h"
#include "problem/system_calls.h"

namespace covsolve::internal {
namespace {

// The file's first line, and the version of its layout: a file of another
// layout is turned down, not misread. Layout 1 (each node whole, the file
// read whole) is still read.
constexpr const char* kMagic = "covsolve checkpoint\n";
constexpr std::int32_t kFirstLayout = 1;
constexpr std::int32_t kLayout = 2;
// Bytes gathered before they are written, and read at a time.
constexpr std::size_t kPieceBytes = 4u << 20;
// How many nodes are written between looks at the stop.
constexpr long long kNodesBetweenLooks = 4096;

// Layout 1's checksum (FNV-1a); layout 2 has zlib's CRC-32, faster by far.
constexpr std::uint64_t kChecksumStart = 14695981039346656037ULL;
std::uint64_t Checksum(std::uint64_t hash, const std::string& bytes, std::size_t length) {
  for (std::size_t k = 0; k < length; k++) {
    hash ^= static_cast<unsigned char>(bytes[k]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw CheckpointFault(path, why);
}

// True when `cover` (ascending, without repeats) covers every row of
// `instance` at `cost`.
bool CoversAtCost(const CoverInstance& instance, const std::vector<int>& cover, long long cost) {
  std::vector<unsigned char> covered(static_cast<std::size_t>(instance.num_rows()), 0);
  long long total = 0;
  for (std::size_t k = 0; k < cover.size(); k++) {
    const int column = cover[k];
    // The range test guards the lookups below. The strict order rules out repeats, whose cost
    // would count twice: {2, 5, 5} fails at its third entry.
    if (column < 0 || column >= instance.num_cols() || (k > 0 && column <= cover[k - 1])) {
      return false;
    }
    total += instance.costs[column];
    const LineLists& rows = instance.matrix.cols;
    for (const int* row = rows.begin(column); row != rows.end(column); ++row) covered[*row] = 1;
  }
  for (unsigned char row : covered) {
    if (row == 0) return false;
  }
  return total == cost;
}

// The file of a batch, in the checkpoint's node folder `folder` (with its
// '/'): linked there (the same file, at once), or copied where it cannot
// be linked (another file system), then synced. False with *why.
bool KeepBatch(const NodeBatch& batch, const std::string& folder, std::string* why) {
  const std::string from = batch.path();
  const std::string to = folder + batch.name;
  if (from == to) return true;
  if (link(from.c_str(), to.c_str()) != 0) {
    struct stat a = {};
    struct stat b = {};
    if (errno == EEXIST && stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      return true;
    }
    if (errno != EXDEV && errno != EPERM && errno != EEXIST) {
      *why = to + ": " + SystemText(errno);
      return false;
    }
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      *why = from + ": " + SystemText(errno);
      return false;
    }
    FileReplacement copy(to);
    std::string piece(kPieceBytes, '\0');
    for (;;) {
      const ssize_t got = read(in, &piece[0], piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      copy.Write(piece.data(), static_cast<std::size_t>(got));
    }
    close(in);
    if (!copy.Commit()) {
      *why = to + ": " + copy.why();
      return false;
    }
    return true;
  }
  // Synced, so that the checkpoint that names it finds it after a crash.
  const int descriptor = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
  return true;
}

// Removes the files of nodes in `folder` (with its '/') that are not
// `named`, and the folder when that leaves it empty.
void RemoveUnnamed(const std::string& folder, const std::set<std::string>& named) {
  std::vector<std::string> unnamed;
  if (DIR* listing = opendir(folder.c_str())) {
    try {
      while (const struct dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".nodes") == 0 &&
            named.count(name) == 0) {
          unnamed.push_back(name);
        }
      }
    } catch (const std::bad_alloc&) {
    }
    closedir(listing);
  }
  for (const std::string& name : unnamed) unlink((folder + name).c_str());
  if (named.empty()) rmdir(folder.c_str());
}

void SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

// A checkpoint open for reading: its descriptor and size, its layout,
// where its nodes start, and (layout 1) its bytes.
class CheckpointFile {
 public:
  CheckpointFile(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
  ~CheckpointFile() { close(descriptor_); }
  CheckpointFile(const CheckpointFile&) = delete;
  CheckpointFile& operator=(const CheckpointFile&) = delete;

  // The bytes from `at` on, `length` of them, or fewer at the end.
  std::string Read(std::uint64_t at, std::size_t length) const {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - std::min(at, size_))), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = pread(descriptor_, &bytes[done], bytes.size() - done,
                                static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ByteFault("the file cannot be read: " + SystemText(errno));
      if (got == 0) throw ByteFault("the file ends early");
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

  std::uint64_t size() const { return size_; }
  int layout = 0;
  std::uint64_t nodes_at = 0;  // where the nodes start
  std::uint64_t end = 0;       // where the checksum starts
  std::string bytes;           // layout 1: the whole file

 private:
  const int descriptor_;
  const std::uint64_t size_;
};

namespace {

// Reads a file's bytes in order from `at` to `end`, a piece at a time.
class StreamReader {
 public:
  StreamReader(const CheckpointFile& file, std::uint64_t at, std::uint64_t end)
      : file_(file), at_(at), end_(end) {}
  std::uint64_t Varint() {
    Fill(10);
    ByteReader in(buffer_.data() + used_, buffer_.size() - used_);
    const std::uint64_t value = in.Varint();
    used_ += in.at();
    return value;
  }
  // A reader over the next `length` bytes, valid until the next call.
  ByteReader Next(std::size_t length) {
    if (length > Left()) throw ByteFault("the data ends early");
    Fill(length);
    ByteReader in(buffer_.data() + used_, length);
    used_ += length;
    return in;
  }
  std::uint64_t Left() const { return end_ - at_ + (buffer_.size() - used_); }

 private:
  // Holds at least `length` bytes unread, or all that is left.
  void Fill(std::size_t length) {
    if (buffer_.size() - used_ >= length || at_ == end_) return;
    buffer_.erase(0, used_);
    used_ = 0;
    const std::size_t want = std::max(length - buffer_.size(), kPieceBytes);
    const std::string more =
        file_.Read(at_, static_cast<std::size_t>(std::min<std::uint64_t>(want, end_ - at_)));
    at_ += more.size();
    buffer_ += more;
  }
  const CheckpointFile& file_;
  std::uint64_t at_;
  const std::uint64_t end_;
  std::string buffer_;
  std::size_t used_ = 0;
};

// Opens the regular file at `path`. Anything else (a FIFO, which would
// hold the run in open() or read(), a device such as /dev/zero, which
// never ends) is refused before it is read.
std::unique_ptr<CheckpointFile> OpenRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) Fail(path, "the file name holds a NUL byte");
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) Fail(path, "the checkpoint cannot be opened: " + SystemText(errno));
  struct stat status = {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    Fail(path, "the checkpoint cannot be read: " + SystemText(error));
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    Fail(path, "the checkpoint is not a regular file");
  }
  return std::make_unique<CheckpointFile>(descriptor, static_cast<std::uint64_t>(status.st_size));
}

// Reads the fields that follow the layout, up to the nodes, into
// *checkpoint, checking them against `instance`.
void ReadHead(const std::string& path, ByteReader* in, const CoverInstance& instance,
              Checkpoint* checkpoint) {
  CheckpointIdentity& written = checkpoint->identity;
  written.instance_hash = in->U64();
  written.rows = in->I32();
  written.cols = in->I32();
  written.nonzeros = in->I64();
  written.core_hash = in->U64();
  if (written.instance_hash != InstanceHash(instance) || written.rows != instance.num_rows() ||
      written.cols != instance.num_cols() ||
      written.nonzeros != static_cast<long long>(instance.matrix.nonzeros())) {
    Fail(path, "the checkpoint was written for another instance (" + std::to_string(written.rows) +
                   " rows, " + std::to_string(written.cols) + " columns, " +
                   std::to_string(written.nonzeros) + " non-zeros)");
  }
  checkpoint->seconds = in->F64();
  checkpoint->nodes = in->I64();
  checkpoint->has_cover = in->U8() != 0;
  checkpoint->cost = in->I64();
  const std::size_t cover = in->Count(4);
  for (std::size_t k = 0; k < cover; k++) checkpoint->cover.push_back(in->I32());
  if (checkpoint->has_cover && !CoversAtCost(instance, checkpoint->cover, checkpoint->cost)) {
    throw ByteFault("its cover does not cover the instance at the cost it says");
  }
}

}  // namespace

Checkpoint::Checkpoint() = default;
Checkpoint::~Checkpoint() = default;
Checkpoint::Checkpoint(Checkpoint&&) noexcept = default;
Checkpoint& Checkpoint::operator=(Checkpoint&&) noexcept = default;

// Two hashes are kept because the open nodes are decoded against the reduced core, not the
// instance: the same instance reduced in another way would give their rows and columns another
// meaning.
CheckpointIdentity IdentityOf(const CoverInstance& instance, const ReducedInstance& reduced) {
  CheckpointIdentity identity;
  identity.instance_hash = InstanceHash(instance);
  identity.rows = instance.num_rows();
  identity.cols = instance.num_cols();
  identity.nonzeros = static_cast<long long>(instance.matrix.nonzeros());
  identity.core_hash = InstanceHash(reduced.core);
  return identity;
}

std::string CheckpointNodeFolder(const std::string& path) { return path + ".nodes"; }

bool WriteCheckpoint(const std::string& path, const Checkpoint& checkpoint, NodeQueue* queue,
                     StopToken* stop) {
  FileReplacement file(path);
  if (file.error() != 0) Fail(path, "the checkpoint cannot be written: " + file.why());
  // The batches' files go beside it, under the name it will have once
  // replaced (a link followed).
  const std::string folder = CheckpointNodeFolder(file.target()) + "/";
  PieceWriter writer(kPieceBytes,
                     [&file](const char* bytes, std::size_t size) { return file.Write(bytes, size); });
  ByteWriter& out = writer.out();
  out.Append(kMagic, std::strlen(kMagic));
  out.I32(kLayout);
  out.U64(checkpoint.identity.instance_hash);
  out.I32(checkpoint.identity.rows);
  out.I32(checkpoint.identity.cols);
  out.I64(checkpoint.identity.nonzeros);
  out.U64(checkpoint.identity.core_hash);
  out.F64(checkpoint.seconds);
  out.I64(checkpoint.nodes);
  out.U8(checkpoint.has_cover ? 1 : 0);
  out.I64(checkpoint.cost);
  out.U64(checkpoint.cover.size());
  for (int column : checkpoint.cover) out.I32(column);
  NodeWriter nodes;
  long long written = 0;
  bool stopped = false;
  std::vector<NodeBatch> batches;
  queue->ForEachNode(
      [&](const OpenNode& node) {
        if (stopped) return;
        nodes.Write(node, &out);
        writer.Flush(false);
        if (++written % kNodesBetweenLooks == 0 && stop != nullptr && stop->Stopped()) {
          stopped = true;
        }
      },
      [&batches](const NodeBatch& batch) { batches.push_back(batch); });
  if (stopped) return false;
  out.Varint(0);  // the nodes end
  std::string why;
  if (!batches.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    Fail(path, "the checkpoint cannot be written: " + folder + ": " + SystemText(errno));
  }
  out.U64(batches.size());
  std::set<std::string> named;
  for (const NodeBatch& batch : batches) {
    if (!KeepBatch(batch, folder, &why)) Fail(path, "the checkpoint cannot be written: " + why);
    named.insert(batch.name);
    out.Text(batch.name);
    out.I64(batch.nodes);
    out.F64(batch.least_bound);
    out.U64(batch.file_bytes);
    out.U64(batch.memory);
  }
  if (!batches.empty()) SyncFolder(folder);
  writer.Finish();
  if (!file.Commit()) Fail(path, "the checkpoint cannot be written: " + file.why());
  // The folder holds what the checkpoint names, nothing else: what an
  // earlier one named alone, and what a write that a kill cut short left.
  RemoveUnnamed(folder, named);
  return true;
}

Checkpoint ReadCheckpoint(const std::string& path, const CoverInstance& instance) {
  Checkpoint checkpoint;
  std::unique_ptr<CheckpointFile> file = OpenRegularFile(path);
  const std::size_t magic = std::strlen(kMagic);
  try {
    const std::string start = file->Read(0, magic + 4);
    if (start.compare(0, magic, kMagic) != 0) Fail(path, "not a covsolve checkpoint");
    if (start.size() < magic + 4) Fail(path, "the checkpoint is cut short");
    file->layout = ByteReader(start.data() + magic, 4).I32();
  } catch (const ByteFault&) {
    Fail(path, "not a covsolve checkpoint");
  }
  if (file->layout != kLayout && file->layout != kFirstLayout) {
    Fail(path, "the checkpoint was written by another version of covsolve");
  }
  if (file->size() < magic + 12) Fail(path, "the checkpoint is cut short");
  file->end = file->size() - 8;
  try {
    if (file->layout == kFirstLayout) {
      file->bytes = file->Read(0, static_cast<std::size_t>(file->size()));
      if (ByteReader(file->bytes.data() + file->end, 8).U64() !=
          Checksum(kChecksumStart, file->bytes, file->bytes.size() - 8)) {
        Fail(path, "the checkpoint is damaged (cut short, or changed since it was written)");
      }
    } else {
      // The whole file is checked before any of it is believed.
      std::uint64_t crc = 0;
      for (std::uint64_t at = 0; at < file->end; at += kPieceBytes) {
        const std::string piece = file->Read(
            at, static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, file->end - at)));
        crc = Crc32(crc, piece.data(), piece.size());
      }
      if (ByteReader(file->Read(file->end, 8).data(), 8).U64() != crc) {
        Fail(path, "the checkpoint is damaged (cut short, or changed since it was written)");
      }
    }
    // The head: its fields, 65 bytes, and a cover of at most every column.
    const std::uint64_t most = magic + 4 + 65 + 4 * static_cast<std::uint64_t>(instance.num_cols());
    const std::string head =
        file->Read(0, static_cast<std::size_t>(std::min<std::uint64_t>(most, file->end)));
    ByteReader in(head.data() + magic + 4, head.size() - magic - 4);
    ReadHead(path, &in, instance, &checkpoint);
    file->nodes_at = magic + 4 + in.at();
  } catch (const ByteFault& fault) {
    Fail(path, std::string("the checkpoint is damaged: ") + fault.what());
  }
  checkpoint.file = std::move(file);
  return checkpoint;
}

void DecodeOpenNodes(const std::string& path, const ReducedInstance& reduced,
                     Checkpoint* checkpoint,
                     const std::function<void(std::unique_ptr<OpenNode>)>& take,
                     const std::function<void(const NodeBatch&)>& batch) {
  if (checkpoint->identity.core_hash != InstanceHash(reduced.core)) {
    Fail(path, "the checkpoint was written with another reduction of this instance (by "
               "another version of covsolve?)");
  }
  const std::unique_ptr<CheckpointFile> file = std::move(checkpoint->file);
  const int rows = reduced.core.num_rows();
  const int cols = reduced.core.num_cols();
  try {
    if (file->layout == kFirstLayout) {
      ByteReader in(file->bytes.data() + file->nodes_at, file->end - file->nodes_at);
      const std::size_t open = in.Count(1);
      for (std::size_t k = 0; k < open; k++) take(DecodeFirstLayoutNode(&in, rows, cols));
      if (!in.AtEnd()) throw ByteFault("bytes follow the last node");
      return;
    }
    StreamReader in(*file, file->nodes_at, file->end);
    NodeReader nodes(rows, cols);
    for (;;) {
      const std::uint64_t length = in.Varint();
      if (length == 0) break;
      if (length > in.Left()) throw ByteFault("a frame exceeds the data");
      ByteReader frame = in.Next(static_cast<std::size_t>(length));
      take(nodes.Read(&frame));
      if (!frame.AtEnd()) throw ByteFault("bytes follow a node in its frame");
    }
    ByteReader rest = in.Next(static_cast<std::size_t>(in.Left()));
    const std::size_t batches = rest.Count(8);
    const std::string folder = CheckpointNodeFolder(path) + "/";
    for (std::size_t k = 0; k < batches; k++) {
      NodeBatch on_disk;
      on_disk.folder = folder;
      on_disk.name = rest.Text();
      on_disk.owned = false;
      on_disk.nodes = rest.I64();
      on_disk.least_bound = rest.F64();
      on_disk.file_bytes = rest.U64();
      on_disk.memory = rest.U64();
      if (on_disk.name.empty() || on_disk.name.find('/') != std::string::npos ||
          on_disk.name.find('\0') != std::string::npos || on_disk.nodes < 0) {
        throw ByteFault("a batch of nodes on disk is not named as one");
      }
      struct stat status = {};
      if (stat(on_disk.path().c_str(), &status) != 0 ||
          static_cast<std::uint64_t>(status.st_size) != on_disk.file_bytes) {
        Fail(path, "the checkpoint's open nodes on disk are missing: " + on_disk.path());
      }
      batch(on_disk);
    }
    if (!rest.AtEnd()) throw ByteFault("bytes follow the last batch");
  } catch (const ByteFault& fault) {
    Fail(path, std::string("the checkpoint is damaged: ") + fault.what());
  }
}

}  // namespace covsolve::internal
