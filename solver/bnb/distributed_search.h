#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bnb/search_state.h"
#include "covsolve/distributed.h"
#include "problem/cover_instance.h"
#include "problem/reduction.h"

// A search spread over processes. The master runs the search as always,
// with one more thread that hands open nodes to its helpers (other
// processes, each with the same instance) and files what they send back;
// a helper expands the node it is sent, and the nodes below it, for a
// short while, and sends back the nodes it left open, the nodes it bounded
// and any better cover. The master keeps the incumbent, the proven bound
// (a node out with a helper counts as held) and the checkpoints; how the
// messages travel is the caller's (covsolve-mpi carries them over MPI).

namespace covsolve::internal {

// The master's side: hands nodes to the helpers of `link` (the caller's,
// covsolve/distributed.h) until the search is over or stops, and waits for
// every node out before it returns. Runs on a thread of its own beside the
// search's threads, once the root is bounded; the helpers have the queue's
// slots past the threads'.
void ServeHelpers(SearchShared* s, HelperLink* link);

// A helper's side, for one instance: its core (the master's, as the same
// reduction makes it) and the scratch of one thread.
class HelperSearch {
 public:
  // With the method's settings `advanced`, which must be the master's for
  // its reduction to make the same core.
  HelperSearch(const CoverInstance& instance, const Advanced& advanced);
  ~HelperSearch();
  HelperSearch(const HelperSearch&) = delete;
  HelperSearch& operator=(const HelperSearch&) = delete;

  // The answer to a message of the master: the nodes left open below the
  // node it sent, or a fault (a message for another instance, a damaged
  // one, memory that ran out).
  std::string Answer(const std::string& message);

 private:
  std::string Expand(const std::string& message);

  ReducedInstance reduced_;
  Options options_;
  StartCover start_;
  std::uint64_t core_hash_ = 0;
  bool set_up_ = false;  // the root's fixing has come
  std::unique_ptr<SearchShared> shared_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace covsolve::internal
