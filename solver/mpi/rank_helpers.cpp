/*
 * Holds rank 0's talk with the helper ranks, one file at a time: BeginFile sends the file out,
 * Ready gathers the answers and lists the ranks that can help, Send and Receive carry the search's
 * messages, and EndFile closes the file. The search knows a helper by its place in ready_, which
 * is turned into a rank and back here. Each file gets a new serial number, by which late messages
 * of an earlier one are told apart. BeginFile comes first, as it sizes the per-rank lists that the
 * waiting reads.
 */
#include "mpi/rank_helpers.h"

#include <cstdio>

#include "driver/shown_name.h"
#include "mpi/rank_messages.h"

namespace {

// The file's serial number at the head of a message of that file.
bool OfFile(std::string* bytes, int serial) {
  int of = -1;
  return rank_messages::TakeSerial(bytes, &of) && of == serial;
}

}  // namespace

void RankHelpers::BeginFile(const char* path, covsolve::Format format,
                            const covsolve::Advanced& advanced) {
  serial_++;
  shown_ = ShownName(path);
  answered_.assign(static_cast<std::size_t>(ranks_), false);
  faults_.assign(static_cast<std::size_t>(ranks_), std::string());
  ready_.clear();
  const std::string message = rank_messages::WithSerial(
      serial_, rank_messages::FileMessage(covsolve::FormatName(format), advanced, path));
  for (int rank = 1; rank < ranks_; rank++) rank_messages::Send(rank, rank_messages::kFile, message);
}

covsolve::HelperLink* RankHelpers::Ready() {
  AwaitAnswers();
  for (int rank = 1; rank < ranks_; rank++) {
    if (faults_[rank].empty()) {
      ready_.push_back(rank);
    } else {
      std::fprintf(stderr, "covsolve-mpi: rank %d cannot help with %s: %s\n", rank,
                   shown_.c_str(), faults_[rank].c_str());
    }
  }
  return ready_.empty() ? nullptr : this;
}

void RankHelpers::EndFile() {
  // Answers are still owed here if Ready was not called; after Ready this returns at once.
  AwaitAnswers();
  ready_.clear();
  for (int rank = 1; rank < ranks_; rank++) {
    rank_messages::Send(rank, rank_messages::kFileEnd, std::string());
  }
}

void RankHelpers::EndRun() {
  for (int rank = 1; rank < ranks_; rank++) rank_messages::Send(rank, rank_messages::kEnd, std::string());
  // Each says it has seen the end; whatever it sent before is taken in
  // (and dropped), so that none is left waiting on a send.
  int ended = 1;
  // Rank 0 counts as ended from the start: with 4 ranks the loop waits for three kEnd messages,
  // with 1 for none.
  while (ended < ranks_) {
    std::string bytes;
    int tag = 0, sender = 0;
    rank_messages::Receive(MPI_ANY_SOURCE, -1, &bytes, &tag, &sender);
    if (tag == rank_messages::kEnd) ended++;
  }
}

void RankHelpers::AwaitAnswers() {
  for (;;) {
    bool all = true;
    for (int rank = 1; rank < ranks_; rank++) all = all && answered_[rank];
    if (all) return;
    std::string bytes;
    int tag = 0, sender = 0;
    rank_messages::Receive(MPI_ANY_SOURCE, -1, &bytes, &tag, &sender);
    TakeOther(tag, sender, std::move(bytes));
  }
}

void RankHelpers::TakeOther(int tag, int sender, std::string bytes) {
  if (tag != rank_messages::kReady || !OfFile(&bytes, serial_)) return;  // of a file before
  answered_[sender] = true;
  faults_[sender] = std::move(bytes);
}

void RankHelpers::Send(int helper, const std::string& message) {
  rank_messages::Send(ready_[helper], rank_messages::kWork, rank_messages::WithSerial(serial_, message));
}

// False means no reply this time, not that `seconds` have passed: a message of another kind, or of
// an earlier file, also ends the wait.
bool RankHelpers::Receive(int* helper, std::string* message, double seconds) {
  std::string bytes;
  int tag = 0, sender = 0;
  if (!rank_messages::Receive(MPI_ANY_SOURCE, seconds, &bytes, &tag, &sender)) return false;
  // The tag is tested first, so a kReady message still has its serial number when TakeOther takes
  // it off.
  if (tag != rank_messages::kReply || !OfFile(&bytes, serial_)) {
    TakeOther(tag, sender, std::move(bytes));
    return false;
  }
  // With ready_ holding ranks 1 and 3, a reply from rank 3 is helper 1's.
  for (std::size_t h = 0; h < ready_.size(); h++) {
    if (ready_[h] != sender) continue;
    *helper = static_cast<int>(h);
    *message = std::move(bytes);
    return true;
  }
  return false;
}

void RankHelpers::Lost(int helper, const std::string& why) {
  std::fprintf(stderr, "covsolve-mpi: rank %d: %s; the search of %s goes on without it\n",
               ready_[helper], why.c_str(), shown_.c_str());
}
