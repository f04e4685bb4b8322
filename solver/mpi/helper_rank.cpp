#include "mpi/helper_rank.h"

#include <signal.h>

#include <memory>
#include <new>
#include <string>

#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"
#include "mpi/rank_messages.h"

namespace {

// The instance of the file in progress and its helper, or why there are
// none.
struct FileAtHand {
  int serial = 0;
  std::unique_ptr<covsolve::Instance> instance;
  std::unique_ptr<covsolve::SearchHelper> helper;
};

// Reads the file of a kFile message (rank_messages::FileMessage) and
// makes its helper with rank 0's settings; returns why it cannot help
// with it, or "".
std::string TakeUp(const std::string& message, FileAtHand* file) {
  file->helper.reset();
  file->instance.reset();
  std::string format_name;
  std::string path;
  std::string fault;
  covsolve::Advanced advanced;
  if (!rank_messages::ReadFileMessage(message, &format_name, &advanced, &path, &fault)) {
    return fault;
  }
  try {
    const covsolve::Format format = covsolve::ParseFormat(format_name);
    file->instance = std::make_unique<covsolve::Instance>(covsolve::ReadInstance(path, format));
    file->helper = std::make_unique<covsolve::SearchHelper>(*file->instance, advanced);
  } catch (const covsolve::Error& error) {
    file->instance.reset();
    const std::string line = error.line() > 0 ? "line " + std::to_string(error.line()) + ": " : "";
    return "its read of the file failed: " + line + error.fault();
  } catch (const std::bad_alloc&) {
    file->helper.reset();
    file->instance.reset();
    return "out of memory";
  }
  return "";
}

}  // namespace

void ServeAsHelper() {
  // A stop signal (mpirun passes on the user's) is rank 0's to act on: it
  // ends its search, reports, and then ends the helpers' run.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  FileAtHand file;
  for (;;) {
    std::string bytes;
    int tag = 0, sender = 0;
    rank_messages::Receive(0, -1, &bytes, &tag, &sender);
    int serial = 0;
    switch (tag) {
      case rank_messages::kFile:
        if (!rank_messages::TakeSerial(&bytes, &serial)) break;
        file.serial = serial;
        rank_messages::Send(0, rank_messages::kReady,
                            rank_messages::WithSerial(serial, TakeUp(bytes, &file)));
        break;
      case rank_messages::kWork:
        // Work comes only to a helper that has the file's instance.
        if (!rank_messages::TakeSerial(&bytes, &serial) || serial != file.serial ||
            file.helper == nullptr) {
          break;
        }
        rank_messages::Send(0, rank_messages::kReply,
                            rank_messages::WithSerial(serial, file.helper->Answer(bytes)));
        break;
      case rank_messages::kFileEnd:
        file.helper.reset();
        file.instance.reset();
        break;
      case rank_messages::kEnd:
        rank_messages::Send(0, rank_messages::kEnd, std::string());
        return;
      default:
        break;
    }
  }
}
