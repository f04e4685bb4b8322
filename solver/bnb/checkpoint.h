#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bnb/node_queue.h"
#include "bnb/node_store.h"
#include "problem/reduction.h"

// Checkpoints: the state of a search in a file, from which another run
// goes on. The file holds what identifies the instance (its sizes and a
// hash of it, and a hash of the core that the reduction made of it, whose
// numbering the nodes use), the time and nodes spent so far, the
// incumbent (in the instance's columns) and every open node. It replaces
// the last one whole or not at all (problem/file_replacement.h), so that a
// kill at any moment leaves the last whole checkpoint; a checksum at its
// end tells a damaged file from a whole one.

namespace covsolve::internal {

// A checkpoint that cannot be read, written or does not fit the instance:
// what() is "PATH: WHY".
class CheckpointFault : public std::runtime_error {
 public:
  CheckpointFault(const std::string& path, const std::string& why)
      : std::runtime_error(path + ": " + why), path_(path), why_(why) {}
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

// What a checkpoint was written for: the instance and its core.
struct CheckpointIdentity {
  std::uint64_t instance_hash = 0;
  int rows = 0;
  int cols = 0;
  long long nonzeros = 0;
  std::uint64_t core_hash = 0;
};

struct Checkpoint {
  CheckpointIdentity identity;
  double seconds = 0.0;    // spent on the search before, in all
  long long nodes = 0;     // bounded before, in all
  bool has_cover = false;
  long long cost = 0;      // the incumbent's, in the instance's terms
  std::vector<int> cover;  // its columns, the instance's, ascending
  std::vector<std::unique_ptr<OpenNode>> open;  // in the core's numbering
  // A checkpoint read: its open nodes as the file holds them, from
  // `nodes_at` on, until DecodeOpenNodes decodes them into `open`.
  std::string bytes;
  std::size_t nodes_at = 0;
};

// The identity of `instance` and of its `reduced` core.
CheckpointIdentity IdentityOf(const CoverInstance& instance, const ReducedInstance& reduced);

// Writes `checkpoint` (its `open` nodes aside: they are `queue`'s, taken
// under its lock) to `path` whole or not at all; CheckpointFault (with the
// system's reason) when it cannot be written, std::bad_alloc when its
// bytes cannot be held.
void WriteCheckpoint(const std::string& path, const Checkpoint& checkpoint,
                     const NodeQueue& queue);

// Reads the checkpoint at `path` written for `instance`, all but its open
// nodes, which need the core (DecodeOpenNodes): so that it is checked, and
// its cover known, even when the search stops before the reduction has
// made the core. CheckpointFault when it cannot be read, is not a regular
// file, is damaged (cut short, a byte changed, a cover that does not
// cover), or was written for another instance.
Checkpoint ReadCheckpoint(const std::string& path, const CoverInstance& instance);

// Decodes the open nodes of `checkpoint`, which ReadCheckpoint read from
// `path`, for the core `reduced`, and frees their bytes. CheckpointFault
// when it was written with another core, or its nodes are damaged.
void DecodeOpenNodes(const std::string& path, const ReducedInstance& reduced,
                     Checkpoint* checkpoint);

}  // namespace covsolve::internal
