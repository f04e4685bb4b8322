#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bnb/node_queue.h"
#include "bnb/node_store.h"
#include "problem/reduction.h"
#include "problem/stop_token.h"
#include "problem/system_calls.h"

// Checkpoints: the state of a search in a file, from which another run
// goes on. The file holds what identifies the instance (its sizes and a
// hash of it, and a hash of the core that the reduction made of it, whose
// numbering the nodes use), the time and nodes spent so far, the
// incumbent (in the instance's columns), every open node in memory as a
// stream of frames (bnb/node_codec.h), and the list of the batches of open
// nodes that the search keeps on disk (bnb/node_files.h), whose files are
// kept beside the checkpoint, in the folder PATH.nodes. It is written as
// it is encoded, never whole in memory, and replaces the last one whole
// or not at all (problem/file_replacement.h), so that a kill at any moment
// leaves the last whole checkpoint; a checksum at its end tells a damaged
// file from a whole one.

namespace covsolve::internal {

// A checkpoint that cannot be read, written or does not fit the instance:
// what() is "PATH: WHY".
class CheckpointFault : public PathFault {
 public:
  using PathFault::PathFault;
};

// What a checkpoint was written for: the instance and its core.
struct CheckpointIdentity {
  std::uint64_t instance_hash = 0;
  int rows = 0;
  int cols = 0;
  long long nonzeros = 0;
  std::uint64_t core_hash = 0;
};

// A checkpoint file open for reading, from ReadCheckpoint to
// DecodeOpenNodes: the same file however the path changes in between.
class CheckpointFile;

struct Checkpoint {
  Checkpoint();
  ~Checkpoint();
  Checkpoint(Checkpoint&&) noexcept;
  Checkpoint& operator=(Checkpoint&&) noexcept;

  CheckpointIdentity identity;
  double seconds = 0.0;    // spent on the search before, in all
  long long nodes = 0;     // bounded before, in all
  bool has_cover = false;
  long long cost = 0;      // the incumbent's, in the instance's terms
  std::vector<int> cover;  // its columns, the instance's, ascending
  // A checkpoint read: the open file, until DecodeOpenNodes.
  std::unique_ptr<CheckpointFile> file;
};

// The identity of `instance` and of its `reduced` core.
CheckpointIdentity IdentityOf(const CoverInstance& instance, const ReducedInstance& reduced);

// The folder of the files of a checkpoint's nodes on disk: "PATH.nodes".
std::string CheckpointNodeFolder(const std::string& path);

// Writes `checkpoint` with the open nodes of `queue` (taken under its
// lock, which stays taken while they are written, together with the list
// of its batches on disk, whose files are linked into, or copied to, the
// checkpoint's node folder) to `path` whole or not at all; once it is
// written, the files of that folder that it does not name are removed. No
// node may be on its way to or from disk.
// CheckpointFault (with the system's reason) when it cannot be written,
// std::bad_alloc when memory for its encoding runs out. With `stop`, a
// write that `stop` ends is left unfinished, the last checkpoint kept:
// false then.
bool WriteCheckpoint(const std::string& path, const Checkpoint& checkpoint, NodeQueue* queue,
                     StopToken* stop);

// Reads the checkpoint at `path` written for `instance`, all but its open
// nodes, which need the core (DecodeOpenNodes): so that it is checked, and
// its cover known, even when the search stops before the reduction has
// made the core. CheckpointFault when it cannot be read, is not a regular
// file, is damaged (cut short, a byte changed, a cover that does not
// cover), or was written for another instance.
Checkpoint ReadCheckpoint(const std::string& path, const CoverInstance& instance);

// Decodes the open nodes of `checkpoint`, which ReadCheckpoint read from
// `path`, for the core `reduced`: each node in memory is given to `take`
// as it is read, and each batch on disk to `batch` (its file in the
// checkpoint's node folder, which stays the checkpoint's). Closes the
// file. CheckpointFault when it was written with another core, its nodes
// are damaged, or a batch's file is missing.
void DecodeOpenNodes(const std::string& path, const ReducedInstance& reduced,
                     Checkpoint* checkpoint,
                     const std::function<void(std::unique_ptr<OpenNode>)>& take,
                     const std::function<void(const NodeBatch&)>& batch);

}  // namespace covsolve::internal
