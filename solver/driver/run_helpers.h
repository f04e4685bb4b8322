#pragma once

#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"

// The helpers of a run spread over processes (covsolve-mpi): told of each
// file as the run takes it up, so that they read it while this process
// does, and handed to the search once they have.
class RunHelpers {
 public:
  virtual ~RunHelpers() = default;
  // The run takes up `path`, to be read in `format` and searched with the
  // method's settings `advanced` (the helpers' must be the same, for their
  // reduction to make the same core).
  virtual void BeginFile(const char* path, covsolve::Format format,
                         const covsolve::Advanced& advanced) = 0;
  // This process has read the file: the link to the helpers that have
  // read it too, for the search; null when none has.
  virtual covsolve::HelperLink* Ready() = 0;
  // The file is done (solved, or not read here).
  virtual void EndFile() = 0;
};
