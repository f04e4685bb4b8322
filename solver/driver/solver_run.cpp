#include "driver/solver_run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/classic_solve.h"
#include "driver/cover_file.h"
#include "driver/instance_solve.h"
#include "driver/interrupt_signal.h"
#include "driver/progress_display.h"
#include "driver/result_block.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the run has met so far, for its exit status.
struct RunState {
  TRunTotals totals;
  bool failed;   // a file unread, a cover file unwritten, a check failed,
                 // standard output unwritten
  bool stopped;  // an instance stopped at a limit
};

// Two instance files whose cover files would have the same name (a/x.txt
// and b/x.txt, or a file named twice) would overwrite each other's cover:
// said before anything is solved. False after the message.
bool CoverFilesDistinct(const TSolverOptions& options) {
  std::vector<std::string> paths;
  for (int i = 0; i < options.NumFiles; i++) {
    const std::string path = CoverFilePath(options.SolutionDir, options.Files[i]);
    for (int j = 0; j < i; j++) {
      if (paths[static_cast<std::size_t>(j)] != path) continue;
      std::fprintf(stderr,
                   "covsolve: %s and %s would both write the cover file %s "
                   "(covsolve --help shows the usage)\n",
                   options.Files[j], options.Files[i], path.c_str());
      return false;
    }
    paths.push_back(path);
  }
  return true;
}

// Writes the outcome's cover file, or says why there is none.
void WriteCover(const char* folder, TFileOutcome* outcome) {
  if (!outcome->HasCover) {
    outcome->CoverFile = TCoverFileState::kNoCover;
    return;
  }
  outcome->CoverPath = CoverFilePath(folder, outcome->File);
  try {
    covsolve::WriteSolution(outcome->CoverPath, outcome->Cost, outcome->Cols);
    outcome->CoverFile = TCoverFileState::kWritten;
  } catch (const covsolve::Error& error) {
    std::fprintf(stderr, "covsolve: %s\n", error.what());
    outcome->CoverFile = TCoverFileState::kNotWritten;
    outcome->CoverFault = std::strerror(error.system_error() != 0 ? error.system_error() : EIO);
  }
}

void Record(RunState* run, const TFileOutcome& outcome) {
  CountOutcome(&run->totals, outcome);
  if (outcome.Status == TFileStatus::kFailed ||
      outcome.CoverFile == TCoverFileState::kNotWritten) {
    run->failed = true;
  }
  if (outcome.Status == TFileStatus::kTimeLimit || outcome.Status == TFileStatus::kNodeLimit) {
    run->stopped = true;
  }
}

// The results are only worth what reached standard output: a write that
// failed (a full disk) is said, and fails the run.
bool StandardOutputWritten() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const int error = errno;
  std::fprintf(stderr, "covsolve: the results cannot be written to standard output: %s\n",
               std::strerror(error != 0 ? error : EIO));
  return false;
}

int ExitStatus(const RunState& run) {
  if (InterruptRequested.load()) return kModeStatusInterrupted;
  if (run.failed) return kModeStatusFailed;
  if (run.stopped) return kModeStatusStopped;
  return kModeStatusSolved;
}

// Solves the files one after the other; an interrupt ends the run after
// the instance in progress.
int RunFiles(const TSolverOptions& options) {
  const Clock::time_point start = Clock::now();
  covsolve::Options settings;
  settings.time_limit = options.TimeLimit;
  settings.node_limit = options.NodeLimit;
  settings.stop = &InterruptRequested;
  const TProgressMode progress = ChooseProgressMode(options.Quiet, options.Log);

  RunState run = {};
  run.totals.Files = options.NumFiles;
  int started = 0;  // files taken up so far
  for (; started < options.NumFiles && !InterruptRequested.load(); started++) {
    const char* file = options.Files[started];
    TFileOutcome outcome = NewFileOutcome(file);
    if (options.Classic) {
      SolveInstanceFileClassic(file, &outcome);
    } else {
      SolveInstanceFile(file, options.Format, settings, progress, &outcome);
    }
    if (options.SolutionDir != nullptr) WriteCover(options.SolutionDir, &outcome);
    // An empty line before each block but the first, and in the classic
    // mode after the batch's progress lines too.
    if (started > 0 || options.Classic) std::printf("\n");
    PrintResultBlock(outcome);
    Record(&run, outcome);
  }
  run.totals.NotStarted = options.NumFiles - started;
  run.totals.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (options.NumFiles > 1) {
    std::printf("\n");
    PrintTotals(run.totals);
  }
  if (!StandardOutputWritten()) run.failed = true;
  return ExitStatus(run);
}

}  // namespace

int SolverModeMain(int argc, char** argv) {
  TSolverOptions options;
  const TParseOutcome parsed = ParseSolverOptions(argc, argv, &options);
  int status = kModeStatusSolved;
  if (parsed == TParseOutcome::kHelp) {
    PrintUsage();
  } else if (parsed == TParseOutcome::kVersion) {
    std::printf("%s\n", kCovsolveVersion);
  } else if (parsed == TParseOutcome::kUsageError ||
             (options.SolutionDir != nullptr && !CoverFilesDistinct(options))) {
    status = kModeStatusUsage;
  } else {
    // The batch's search cannot be stopped part-way: with --classic,
    // Ctrl-C keeps its default action and ends the program at once.
    if (!options.Classic && !CatchInterrupt()) {
      std::fprintf(stderr, "covsolve: Ctrl-C cannot be caught (%s); it will end the run at once\n",
                   std::strerror(errno));
    }
    status = RunFiles(options);
  }
  FreeSolverOptions(&options);
  return status;
}
