#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bnb/node_store.h"
#include "problem/cover_instance.h"
#include "problem/system_calls.h"

// The open nodes that a search keeps on disk when its memory cannot hold
// them: batches of nodes, each in a file of its own (a stream of frames,
// bnb/node_codec.h, after a header that names the core and the search, and
// with a checksum at its end), in a folder of the search's own made in the
// folder it is given. The folder's name holds the machine's, the process's
// and a random part; the search reads back only the files it wrote (or
// that a checkpoint it resumes names), each checked, and removes its
// folder when it ends. What a killed search leaves is removed by the next
// search that uses the same folder on this machine, once the killed
// search's process is gone.

namespace covsolve::internal {

// A file of open nodes that cannot be written or read back: what() is
// "PATH: WHY".
class NodeFileFault : public PathFault {
 public:
  using PathFault::PathFault;
};

// A batch of open nodes on disk.
struct NodeBatch {
  std::string folder;  // where its file is, with its '/'
  std::string name;    // the file's name there, unique to its search and batch
  bool owned = true;   // the search's own file, removed once read back; else a checkpoint's
  long long nodes = 0;
  double least_bound = 0.0;   // the smallest bound of its nodes
  std::uint64_t file_bytes = 0;
  std::uint64_t memory = 0;   // the memory its nodes took before they were written
  std::string path() const { return folder + name; }
};

class NodeFiles {
 public:
  // Batches of nodes of `core`, in `folder` (empty: $TMPDIR, or /tmp).
  // Nothing is made before the first batch.
  NodeFiles(std::string folder, const CoverInstance& core);
  // Removes the search's folder and the files it still holds.
  ~NodeFiles();
  NodeFiles(const NodeFiles&) = delete;
  NodeFiles& operator=(const NodeFiles&) = delete;

  // Writes `nodes` (their order kept) to a new batch, whose record is
  // *batch; `memory` is what they take in memory. False, with *why and
  // nothing left on disk, when the file cannot be made or written (a full
  // disk: ENOSPC, EDQUOT); the nodes stay the caller's either way.
  bool Write(const std::vector<std::unique_ptr<OpenNode>>& nodes, std::uint64_t memory,
             NodeBatch* batch, std::string* why);
  // The nodes of `batch`, in the order written; its file is removed when it
  // is the search's own. NodeFileFault when the file cannot be read, is
  // not the batch's (another core, another search, another size) or is
  // damaged.
  std::vector<std::unique_ptr<OpenNode>> Read(const NodeBatch& batch);
  // Removes the file of `batch`, unread, when it is the search's own.
  void Discard(const NodeBatch& batch);

  // The bytes of the search's own files on disk.
  std::uint64_t disk_bytes() const;
  // The folder of the search's own files ("" before the first batch).
  std::string own_folder() const;

 private:
  bool MakeFolder(std::string* why);  // under mutex_
  std::uint64_t CoreHash();           // made at the first need

  const std::string parent_;  // the folder given, with its '/'
  const CoverInstance& core_;
  std::uint64_t core_hash_ = 0;
  bool hashed_ = false;
  std::uint64_t search_id_ = 0;  // random: in every file's name and header
  mutable std::mutex mutex_;     // over what follows
  std::string folder_;           // the search's own, with its '/'; "" before it is made
  long long next_batch_ = 0;
  std::uint64_t disk_bytes_ = 0;
};

}  // namespace covsolve::internal
