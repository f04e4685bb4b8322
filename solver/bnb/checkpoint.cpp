#include "bnb/checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "bnb/node_codec.h"
#include "problem/file_replacement.h"

namespace covsolve::internal {
namespace {

// The file's first line, and the version of its layout: a file of another
// layout is turned down, not misread.
constexpr const char* kMagic = "covsolve checkpoint\n";
constexpr std::int32_t kLayout = 1;

// A 64-bit checksum of bytes (FNV-1a), taken piece by piece: `hash` is
// that of the bytes before, kChecksumStart before any.
constexpr std::uint64_t kChecksumStart = 14695981039346656037ULL;
std::uint64_t Checksum(std::uint64_t hash, const std::string& bytes, std::size_t length) {
  for (std::size_t k = 0; k < length; k++) {
    hash ^= static_cast<unsigned char>(bytes[k]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string SystemText(int error) {
  char buffer[128];
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw CheckpointFault(path, why);
}

// The bytes of the regular file at `path`. Anything else (a FIFO, which
// would hold the run in open() or read(), a device such as /dev/zero,
// which never ends) is refused before it is read.
std::string ReadRegularFile(const std::string& path) {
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
  std::string bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  } catch (const std::bad_alloc&) {
    close(descriptor);
    throw;
  }
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(descriptor);
      Fail(path, "the checkpoint cannot be read: " + SystemText(error));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(descriptor);
  return bytes;
}

// True when `cover` (ascending, without repeats) covers every row of
// `instance` at `cost`.
bool CoversAtCost(const CoverInstance& instance, const std::vector<int>& cover, long long cost) {
  std::vector<unsigned char> covered(static_cast<std::size_t>(instance.num_rows()), 0);
  long long total = 0;
  for (std::size_t k = 0; k < cover.size(); k++) {
    const int column = cover[k];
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

}  // namespace

CheckpointIdentity IdentityOf(const CoverInstance& instance, const ReducedInstance& reduced) {
  CheckpointIdentity identity;
  identity.instance_hash = InstanceHash(instance);
  identity.rows = instance.num_rows();
  identity.cols = instance.num_cols();
  identity.nonzeros = static_cast<long long>(instance.matrix.nonzeros());
  identity.core_hash = InstanceHash(reduced.core);
  return identity;
}

void WriteCheckpoint(const std::string& path, const Checkpoint& checkpoint,
                     const NodeQueue& queue) {
  ByteWriter out;
  out.bytes() = kMagic;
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
  ByteWriter nodes;
  std::uint64_t count = 0;
  queue.ForEachNode([&nodes, &count](const OpenNode& node) {
    EncodeNode(node, &nodes);
    count++;
  });
  out.U64(count);
  // The nodes' bytes are written as they are, not joined to the rest: the
  // file's bytes are held once.
  std::uint64_t checksum = Checksum(kChecksumStart, out.bytes(), out.bytes().size());
  checksum = Checksum(checksum, nodes.bytes(), nodes.bytes().size());
  ByteWriter tail;
  tail.U64(checksum);

  FileReplacement file(path);
  file.Write(out.bytes().data(), out.bytes().size());
  file.Write(nodes.bytes().data(), nodes.bytes().size());
  file.Write(tail.bytes().data(), tail.bytes().size());
  if (!file.Commit()) Fail(path, "the checkpoint cannot be written: " + file.why());
}

Checkpoint ReadCheckpoint(const std::string& path, const CoverInstance& instance) {
  std::string bytes = ReadRegularFile(path);
  const std::size_t magic = std::strlen(kMagic);
  if (bytes.compare(0, magic, kMagic) != 0) Fail(path, "not a covsolve checkpoint");
  if (bytes.size() < magic + 12) Fail(path, "the checkpoint is cut short");
  ByteReader tail(bytes.data() + bytes.size() - 8, 8);
  if (tail.U64() != Checksum(kChecksumStart, bytes, bytes.size() - 8)) {
    Fail(path, "the checkpoint is damaged (cut short, or changed since it was written)");
  }
  ByteReader in(bytes.data() + magic, bytes.size() - magic - 8);
  try {
    if (in.I32() != kLayout) {
      Fail(path, "the checkpoint was written by another version of covsolve");
    }
    Checkpoint checkpoint;
    CheckpointIdentity& written = checkpoint.identity;
    written.instance_hash = in.U64();
    written.rows = in.I32();
    written.cols = in.I32();
    written.nonzeros = in.I64();
    written.core_hash = in.U64();
    if (written.instance_hash != InstanceHash(instance) || written.rows != instance.num_rows() ||
        written.cols != instance.num_cols() ||
        written.nonzeros != static_cast<long long>(instance.matrix.nonzeros())) {
      Fail(path, "the checkpoint was written for another instance (" +
                     std::to_string(written.rows) + " rows, " + std::to_string(written.cols) +
                     " columns, " + std::to_string(written.nonzeros) + " non-zeros)");
    }
    checkpoint.seconds = in.F64();
    checkpoint.nodes = in.I64();
    checkpoint.has_cover = in.U8() != 0;
    checkpoint.cost = in.I64();
    const std::size_t cover = in.Count(4);
    for (std::size_t k = 0; k < cover; k++) checkpoint.cover.push_back(in.I32());
    if (checkpoint.has_cover && !CoversAtCost(instance, checkpoint.cover, checkpoint.cost)) {
      throw ByteFault("its cover does not cover the instance at the cost it says");
    }
    checkpoint.nodes_at = magic + in.at();
    checkpoint.bytes = std::move(bytes);
    return checkpoint;
  } catch (const ByteFault& fault) {
    Fail(path, std::string("the checkpoint is damaged: ") + fault.what());
  }
}

void DecodeOpenNodes(const std::string& path, const ReducedInstance& reduced,
                     Checkpoint* checkpoint) {
  if (checkpoint->identity.core_hash != InstanceHash(reduced.core)) {
    Fail(path, "the checkpoint was written with another reduction of this instance (by "
               "another version of covsolve?)");
  }
  const std::string& bytes = checkpoint->bytes;
  ByteReader in(bytes.data() + checkpoint->nodes_at, bytes.size() - 8 - checkpoint->nodes_at);
  try {
    const std::size_t open = in.Count(1);
    for (std::size_t k = 0; k < open; k++) {
      checkpoint->open.push_back(
          DecodeNode(&in, reduced.core.num_rows(), reduced.core.num_cols()));
    }
    if (!in.AtEnd()) throw ByteFault("bytes follow the last node");
  } catch (const ByteFault& fault) {
    Fail(path, std::string("the checkpoint is damaged: ") + fault.what());
  }
  std::string().swap(checkpoint->bytes);
}

}  // namespace covsolve::internal
