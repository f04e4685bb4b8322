#include "driver/instance_solve.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "driver/interrupt_signal.h"
#include "driver/shown_name.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the file into `instance`; false after a message, or with the
// status `interrupted` when a signal stopped the read.
bool Read(const char* path, covsolve::Format format, ProgressMode progress,
          std::unique_ptr<covsolve::Instance>* instance, FileOutcome* outcome) {
  const std::string shown = ShownName(path);
  try {
    covsolve::ReadReport report{};
    *instance = std::make_unique<covsolve::Instance>(
        covsolve::ReadInstance(path, format, &report, &InterruptRequested));
    if (progress == ProgressMode::kLogLines && format == covsolve::Format::kAuto) {
      std::fprintf(stderr, "log format=%s (%s) file=%s\n", covsolve::FormatName(report.format),
                   report.detection.c_str(), shown.c_str());
    }
  } catch (const covsolve::Error& error) {
    if (InterruptRequested.load()) {
      outcome->failed = false;
      outcome->result.status = covsolve::Status::kInterrupted;
      return false;
    }
    SayUnreadable(path, format, error);
    outcome->failure = "the file cannot be read";
    return false;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory: the instance cannot be held\n",
                 shown.c_str());
    outcome->failure = "out of memory";
    return false;
  }
  outcome->read = true;
  outcome->num_rows = (*instance)->num_rows();
  outcome->num_columns = (*instance)->num_columns();
  outcome->num_nonzeros = (*instance)->num_nonzeros();
  return true;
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
void TakeResult(const char* path, const covsolve::Options& options, covsolve::Result result,
                FileOutcome* outcome) {
  const int asked = ThreadsAsked(options.threads);
  if (result.threads > 0 && result.threads < asked) {
    std::fprintf(stderr,
                 "covsolve: %s: the system would start no more threads: the search ran on %d of "
                 "the %d asked for\n",
                 ShownName(path).c_str(), result.threads, asked);
  }
  if (result.status == covsolve::Status::kOutOfMemory) {
    std::fprintf(stderr,
                 "covsolve: %s: out of memory while solving; the best cover and bound found "
                 "before are reported\n",
                 ShownName(path).c_str());
    outcome->failure = "out of memory";
  } else if (result.status == covsolve::Status::kMemoryLimit) {
    std::fprintf(stderr,
                 "covsolve: %s: memory is spent and the disk takes no more open nodes (%s); the "
                 "best cover and bound found are reported\n",
                 ShownName(path).c_str(), result.disk_fault.c_str());
    outcome->failed = false;
  } else if (!result.disk_fault.empty()) {
    std::fprintf(stderr,
                 "covsolve: %s: open nodes kept on disk cannot be read back (%s); the best cover "
                 "and bound found before are reported\n",
                 ShownName(path).c_str(), result.disk_fault.c_str());
    outcome->failure = "open nodes on disk lost";
  } else {
    outcome->failed = false;
  }
  if (!result.checkpoint_fault.empty()) {
    std::fprintf(stderr, "covsolve: %s: %s\n", ShownName(options.checkpoint).c_str(),
                 result.checkpoint_fault.c_str());
  }
  outcome->result = std::move(result);
}

// Tells the helpers that the file is done, however its solve ends.
class FileEnd {
 public:
  explicit FileEnd(RunHelpers* helpers) : helpers_(helpers) {}
  FileEnd(const FileEnd&) = delete;
  FileEnd& operator=(const FileEnd&) = delete;
  ~FileEnd() {
    if (helpers_ != nullptr) helpers_->EndFile();
  }

 private:
  RunHelpers* helpers_;
};

}  // namespace

void SayUnreadable(const char* path, covsolve::Format format, const covsolve::Error& error) {
  const std::string line = error.line() > 0 ? "line " + std::to_string(error.line()) + ": " : "";
  // Read with kAuto, a fault of the content that no line and no system
  // error go with is the one of several formats that fit: the library asks
  // for the format, and this is how the command line names it.
  const bool formats_fit =
      format == covsolve::Format::kAuto && error.line() == 0 && error.system_error() == 0;
  std::fprintf(stderr, "covsolve: %s: %s%s%s; not solved\n", ShownName(path).c_str(), line.c_str(),
               error.fault().c_str(), formats_fit ? " (--format FORMAT)" : "");
}

void SolveInstanceFile(const char* path, covsolve::Format format, covsolve::Options options,
                       ProgressMode progress, RunHelpers* helpers, FileOutcome* outcome) {
  const Clock::time_point start = Clock::now();
  if (helpers != nullptr) helpers->BeginFile(path, format, options.advanced);
  const FileEnd file_end(helpers);
  std::unique_ptr<covsolve::Instance> instance;
  if (!Read(path, format, progress, &instance, outcome)) {
    outcome->seconds = SecondsSince(start);
    return;
  }
  if (helpers != nullptr) options.helpers = helpers->Ready();
  ProgressDisplay display;
  StartProgress(&display, progress, path);
  options.on_progress = [&display](const covsolve::Progress& shown) {
    ShowProgress(&display, shown);
  };
  try {
    covsolve::Result result = covsolve::Solve(*instance, options);
    outcome->resumed = !options.resume.empty();
    TakeResult(path, options, std::move(result), outcome);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: %s: out of memory while solving\n", ShownName(path).c_str());
    outcome->failure = "out of memory";
  } catch (const covsolve::Error& error) {
    if (error.file().empty()) {
      // The only other input Solve checks here: the memory limit, against
      // what the instance takes.
      std::fprintf(stderr, "covsolve: %s: %s; not solved\n", ShownName(path).c_str(),
                   error.fault().c_str());
      outcome->failure = "the memory limit is too small";
      outcome->options_refused = true;
    } else {
      // The checkpoint to resume from.
      std::fprintf(stderr, "covsolve: %s: %s; not solved\n", ShownName(error.file()).c_str(),
                   error.fault().c_str());
      outcome->failure = "the checkpoint does not fit";
      outcome->options_refused = true;
    }
  } catch (const std::logic_error& fault) {
    std::fprintf(stderr,
                 "covsolve: BUG: %s: %s. It is not reported; please report this fault with the "
                 "instance file.\n",
                 ShownName(path).c_str(), fault.what());
    outcome->failure = std::string("the cover failed its check: ") + fault.what();
  }
  EndProgress(&display);
  outcome->seconds = SecondsSince(start);
}
