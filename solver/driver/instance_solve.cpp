#include "driver/instance_solve.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "driver/interrupt_signal.h"
#include "driver/shown_name.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the file into `instance`; false after a message, or with the
// status `interrupted` when a signal stopped the read.
bool Read(const char* path, covsolve::Format format, TProgressMode progress,
          std::unique_ptr<covsolve::Instance>* instance, TFileOutcome* outcome) {
  const std::string shown = ShownName(path);
  try {
    covsolve::ReadReport report{};
    *instance = std::make_unique<covsolve::Instance>(
        covsolve::ReadInstance(path, format, &report, &InterruptRequested));
    if (progress == TProgressMode::kLogLines && format == covsolve::Format::kAuto) {
      std::fprintf(stderr, "log format=%s (%s) file=%s\n", covsolve::FormatName(report.format),
                   report.detection.c_str(), shown.c_str());
    }
  } catch (const covsolve::Error& error) {
    if (InterruptRequested.load()) {
      outcome->Status = TFileStatus::kInterrupted;
      return false;
    }
    const std::string line = error.line() > 0 ? "line " + std::to_string(error.line()) + ": " : "";
    std::fprintf(stderr, "covsolve: %s: %s%s; not solved\n", shown.c_str(), line.c_str(),
                 error.fault().c_str());
    outcome->Failure = "the file cannot be read";
    return false;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance cannot be held\n",
                 shown.c_str());
    outcome->Failure = "out of memory";
    return false;
  }
  outcome->Read = true;
  outcome->NumRow = (*instance)->num_rows();
  outcome->NumCol = (*instance)->num_columns();
  outcome->NonZeros = (*instance)->num_nonzeros();
  return true;
}

TFileStatus StatusOf(covsolve::Status status) {
  switch (status) {
    case covsolve::Status::kOptimal:
      return TFileStatus::kOptimal;
    case covsolve::Status::kNoCover:
      return TFileStatus::kNoCover;
    case covsolve::Status::kTimeLimit:
      return TFileStatus::kTimeLimit;
    case covsolve::Status::kNodeLimit:
      return TFileStatus::kNodeLimit;
    case covsolve::Status::kInterrupted:
      return TFileStatus::kInterrupted;
    case covsolve::Status::kOutOfMemory:
      break;
  }
  return TFileStatus::kFailed;
}

// The threads a search is asked for: Options::threads, or for 0 the cores
// this process may use, as Solve counts them.
int ThreadsAsked(int threads) {
  if (threads > 0) return threads;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  return sched_getaffinity(0, sizeof cores, &cores) == 0 ? std::max(1, CPU_COUNT(&cores)) : 1;
}

// Takes the search's result into the outcome. Memory that ran out during
// the search fails the instance, but what was found is reported; a search
// on fewer threads than asked (the system would start no more) is said.
void TakeResult(const char* path, const covsolve::Options& options, const covsolve::Result& result,
                TFileOutcome* outcome) {
  const int asked = ThreadsAsked(options.threads);
  if (result.threads > 0 && result.threads < asked) {
    std::fprintf(stderr,
                 "covsolve: %s: the system would start no more threads: the search ran on %d of "
                 "the %d asked for\n",
                 ShownName(path).c_str(), result.threads, asked);
  }
  outcome->Status = StatusOf(result.status);
  outcome->Nodes = result.nodes;
  if (result.status == covsolve::Status::kNoCover) {
    outcome->UncoverableRow = result.uncovered_row;
    return;
  }
  if (result.status == covsolve::Status::kOutOfMemory) {
    std::fprintf(stderr,
                 "covsolve: %s: out of memory while solving; the best cover and bound found "
                 "before are reported\n",
                 ShownName(path).c_str());
    outcome->Failure = "out of memory";
  }
  outcome->HasBound = true;
  outcome->Bound = result.bound;
  outcome->HasCover = result.has_cover;
  outcome->Cost = result.cost;
  outcome->Cols = result.columns;
  outcome->ResumedNodes = result.resumed_nodes;
  outcome->ResumedSeconds = result.resumed_seconds;
  if (!result.checkpoint_fault.empty()) {
    std::fprintf(stderr, "covsolve: %s: %s\n", ShownName(options.checkpoint).c_str(),
                 result.checkpoint_fault.c_str());
    outcome->CheckpointUnwritten = true;
  }
}

// Tells the helpers that the file is done, however its solve ends.
class FileEnd {
 public:
  explicit FileEnd(TRunHelpers* helpers) : helpers_(helpers) {}
  FileEnd(const FileEnd&) = delete;
  FileEnd& operator=(const FileEnd&) = delete;
  ~FileEnd() {
    if (helpers_ != nullptr) helpers_->EndFile();
  }

 private:
  TRunHelpers* helpers_;
};

}  // namespace

void SolveInstanceFile(const char* path, covsolve::Format format, covsolve::Options options,
                       TProgressMode progress, TRunHelpers* helpers, TFileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  if (helpers != nullptr) helpers->BeginFile(path, format);
  const FileEnd file_end(helpers);
  std::unique_ptr<covsolve::Instance> instance;
  if (!Read(path, format, progress, &instance, outcome)) {
    outcome->Seconds = SecondsSince(start);
    return;
  }
  if (helpers != nullptr) options.helpers = helpers->Ready();
  TProgressDisplay display;
  StartProgress(&display, progress, path);
  options.on_progress = [&display](const covsolve::Progress& shown) {
    ShowProgress(&display, shown);
  };
  try {
    const covsolve::Result result = covsolve::Solve(*instance, options);
    outcome->Resumed = !options.resume.empty();
    TakeResult(path, options, result, outcome);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory while solving\n", ShownName(path).c_str());
    outcome->Failure = "out of memory";
  } catch (const covsolve::Error& error) {
    // The only input Solve checks here is the checkpoint to resume from.
    std::fprintf(stderr, "covsolve: %s: %s; not solved\n", ShownName(error.file()).c_str(),
                 error.fault().c_str());
    outcome->Failure = "the checkpoint does not fit";
    outcome->ResumeRefused = true;
  } catch (const std::logic_error& fault) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: %s. It is not reported; please report this fault with the "
                 "instance file.\n",
                 ShownName(path).c_str(), fault.what());
    outcome->Status = TFileStatus::kFailed;
    outcome->Failure = std::string("the cover failed its check: ") + fault.what();
  }
  EndProgress(&display);
  outcome->Seconds = SecondsSince(start);
}
