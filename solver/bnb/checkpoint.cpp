/*
 * Saves a search to a file and loads it again. WriteCheckpoint builds the whole file in memory,
 * from the magic line and layout through the instance's identity, the progress and best cover to
 * the open nodes and a checksum, then swaps it in by a rename. ReadCheckpoint tests the magic and
 * the checksum before it decodes a field, then the layout and identity, and only then takes the
 * cover and nodes. Fields are found by position alone, so both functions must keep the same order.
 */
#include "bnb/checkpoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <utility>

#include "bnb/node_codec.h"

namespace covsolve {
namespace {

// The file's first line, and the version of its layout: a file of another
// layout is turned down, not misread.
constexpr const char* kMagic = "covsolve checkpoint\n";
// Has to change whenever the fields or the bytes of a node change, since nothing else tells the
// reader where a field lies.
constexpr std::int32_t kLayout = 1;

// A 64-bit checksum of the bytes (FNV-1a).
std::uint64_t Checksum(const std::string& bytes, std::size_t length) {
  std::uint64_t hash = 14695981039346656037ULL;
  // The length is passed apart from the bytes so that the reader can leave out the checksum stored
  // at the end.
  for (std::size_t k = 0; k < length; k++) {
    hash ^= static_cast<unsigned char>(bytes[k]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string SystemText(int error) {
  char buffer[128];
  // This strerror_r returns the text, which need not lie in `buffer`, so the returned pointer is
  // the one to use.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw CheckpointFault(path, why);
}

// write may take fewer bytes than offered: if 4 of 10 are taken, the next call offers the 6 from
// offset 4. On false, errno is still that of the failed write.
bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return true;
}

// The file beside `path` that a checkpoint is written into before it is
// renamed: one name for each checkpoint (a short one, from a hash of its
// name, so that it fits whatever that name's length), so that the part
// that a kill leaves behind is taken by the next write.
int CreateTemporary(const std::string& path, std::string* temporary) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : path.substr(slash == std::string::npos ? 0 : slash + 1)) {
    hash = (hash ^ byte) * 1099511628211ULL;
  }
  // The name takes 21 characters and 16 hex digits, 37 in all, and so fits with its closing zero.
  char name[48];
  std::snprintf(name, sizeof name, ".covsolve-checkpoint-%016llx",
                static_cast<unsigned long long>(hash));
  *temporary = folder + name;
  // O_TRUNC matters when an earlier part is still there: if that was longer, its tail would
  // otherwise follow the new bytes.
  return open(temporary->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Syncs the folder of `path`, so that the rename is on the disk too.
void SyncFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures are passed over here, since the new checkpoint is already in place under its name.
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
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

}  // namespace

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
  // The nodes get a buffer of their own because their count goes before them in the file and is
  // known only after the walk over the queue.
  ByteWriter nodes;
  std::uint64_t count = 0;
  queue.ForEachNode([&nodes, &count](const OpenNode& node) {
    EncodeNode(node, &nodes);
    count++;
  });
  out.U64(count);
  out.bytes() += nodes.bytes();
  nodes = ByteWriter();
  // Covers all bytes before it, the magic line included, so nothing may be added after this.
  out.U64(Checksum(out.bytes(), out.bytes().size()));

  std::string temporary;
  const int descriptor = CreateTemporary(path, &temporary);
  if (descriptor < 0) Fail(path, "the checkpoint cannot be written: " + SystemText(errno));
  int error = 0;
  // The sync must come before the rename, or a crash could leave the name on a file whose bytes
  // never reached the disk.
  if (!WriteAll(descriptor, out.bytes()) || fsync(descriptor) != 0) error = errno;
  // Closes in every case, but an earlier error is the one kept and reported.
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    // Only the rename touches `path`, so after a failure an older checkpoint there is still whole.
    unlink(temporary.c_str());
    Fail(path, "the checkpoint cannot be written: " + SystemText(error));
  }
  SyncFolder(path);
}

Checkpoint ReadCheckpoint(const std::string& path, const CoverInstance& instance,
                          const ReducedInstance& reduced) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) Fail(path, "the checkpoint cannot be opened: " + SystemText(errno));
  std::string bytes;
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
  const std::size_t magic = std::strlen(kMagic);
  if (bytes.compare(0, magic, kMagic) != 0) Fail(path, "not a covsolve checkpoint");
  // 12 is the layout's 4 bytes and the checksum's 8. With the 20 of the magic line a file needs at
  // least 32, which also keeps the subtractions below from wrapping round.
  if (bytes.size() < magic + 12) Fail(path, "the checkpoint is cut short");
  ByteReader tail(bytes.data() + bytes.size() - 8, 8);
  if (tail.U64() != Checksum(bytes, bytes.size() - 8)) {
    Fail(path, "the checkpoint is damaged (cut short, or changed since it was written)");
  }
  // Spans just the bytes between the magic line and the checksum, so that AtEnd below means the
  // end of the last node.
  ByteReader in(bytes.data() + magic, bytes.size() - magic - 8);
  try {
    if (in.I32() != kLayout) Fail(path, "the checkpoint was written by another version of covsolve");
    Checkpoint checkpoint;
    CheckpointIdentity& written = checkpoint.identity;
    written.instance_hash = in.U64();
    written.rows = in.I32();
    written.cols = in.I32();
    written.nonzeros = in.I64();
    written.core_hash = in.U64();
    const CheckpointIdentity identity = IdentityOf(instance, reduced);
    // Compared before the core's hash, so that a wrong instance is told apart from another
    // reduction of the right one.
    if (written.instance_hash != identity.instance_hash || written.rows != identity.rows ||
        written.cols != identity.cols || written.nonzeros != identity.nonzeros) {
      Fail(path, "the checkpoint was written for another instance (" +
                     std::to_string(written.rows) + " rows, " + std::to_string(written.cols) +
                     " columns, " + std::to_string(written.nonzeros) + " non-zeros)");
    }
    if (written.core_hash != identity.core_hash) {
      Fail(path, "the checkpoint was written with another reduction of this instance (by "
                 "another version of covsolve?)");
    }
    checkpoint.seconds = in.F64();
    checkpoint.nodes = in.I64();
    checkpoint.has_cover = in.U8() != 0;
    checkpoint.cost = in.I64();
    const std::size_t cover = in.Count(4);
    for (std::size_t k = 0; k < cover; k++) checkpoint.cover.push_back(in.I32());
    // The cover is in the columns of the full instance, while the nodes below are in those of the
    // core.
    if (checkpoint.has_cover && !CoversAtCost(instance, checkpoint.cover, checkpoint.cost)) {
      throw ByteFault("its cover does not cover the instance at the cost it says");
    }
    const std::size_t open = in.Count(1);
    for (std::size_t k = 0; k < open; k++) {
      checkpoint.open.push_back(DecodeNode(&in, reduced.core.num_rows(), reduced.core.num_cols()));
    }
    if (!in.AtEnd()) throw ByteFault("bytes follow the last node");
    return checkpoint;
  } catch (const ByteFault& fault) {
    // Turns a ByteFault from the reader or from the checks above into a CheckpointFault that names
    // the file.
    Fail(path, std::string("the checkpoint is damaged: ") + fault.what());
  }
}

}  // namespace covsolve
