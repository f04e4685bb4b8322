#pragma once

#include <string>
#include <vector>

#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"
#include "driver/run_helpers.h"

// Rank 0's side of covsolve-mpi: the other ranks as the run's helpers.
// Each is told of every file; those that read it help with its search,
// their messages carried over MPI (mpi/rank_messages.h). A rank that
// cannot read a file that rank 0 read is named on standard error, and the
// search goes on without it.
class RankHelpers : public RunHelpers, public covsolve::HelperLink {
 public:
  explicit RankHelpers(int ranks) : ranks_(ranks) {}

  void BeginFile(const char* path, covsolve::Format format,
                 const covsolve::Advanced& advanced) override;
  covsolve::HelperLink* Ready() override;
  void EndFile() override;
  // Ends the run of every helper and waits until each has seen it.
  void EndRun();

  int helpers() const override { return static_cast<int>(ready_.size()); }
  void Send(int helper, const std::string& message) override;
  bool Receive(int* helper, std::string* message, double seconds) override;
  void Lost(int helper, const std::string& why) override;

 private:
  // Waits until every helper has said whether it read the file.
  void AwaitAnswers();
  // Takes in a message that is not a reply of the search in progress: a
  // helper's answer to kFile is noted, anything of a file before dropped.
  void TakeOther(int tag, int sender, std::string bytes);

  const int ranks_;
  int serial_ = 0;              // of the file in progress
  std::string shown_;           // its name, as messages show it
  std::vector<bool> answered_;         // per rank: it said whether it read the file
  std::vector<std::string> faults_;    // per rank: why it did not ("": it did)
  std::vector<int> ready_;      // helper -> rank, of those that have it
};
