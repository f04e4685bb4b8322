#include "driver/solver_run.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "covsolve/version.h"
#include "driver/classic_solve.h"
#include "driver/cover_file.h"
#include "driver/instance_solve.h"
#include "driver/interrupt_signal.h"
#include "driver/json_lines.h"
#include "driver/progress_display.h"
#include "driver/result_block.h"
#include "driver/shown_name.h"
#include "problem/file_replacement.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the run has met so far, for its exit status.
struct RunState {
  RunTotals totals;
  bool failed = false;         // a file unread, a cover file unwritten, a check failed
  bool output_failed = false;  // a write to standard output failed (said once)
  bool stopped = false;        // an instance stopped at a limit
  bool options_refused = false; // the checkpoint or the memory limit does not fit: nothing solved
};

// Every usage error found before the run is one line like the parse's.
void UsageError(const std::string& text) {
  std::fprintf(stderr, "covsolve: %s (covsolve --help shows the usage)\n", text.c_str());
}

// The folder of --solutions must be there, and be a folder, before
// anything is solved: found only when the first cover is written, the
// fault would cost a whole solve. False after the message.
bool SolutionFolderUsable(const char* folder) {
  struct stat status = {};
  if (stat(folder, &status) != 0) {
    UsageError("--solutions " + ShownName(folder) + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    UsageError("--solutions " + ShownName(folder) + ": not a folder");
    return false;
  }
  return true;
}

// A file of the run as the checks below compare it: the file a name
// leads to, its links followed. Two names are one file when they reach
// the same file (a hard link too), or, while it does not exist yet, when
// they name it in the same folder.
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // the real path of its folder, and its last component
};

FileKey KeyOf(const std::string& path) {
  FileKey key;
  int error = 0;
  const std::string target = covsolve::internal::FollowLinks(path, &error);
  struct stat status = {};
  if (stat(target.c_str(), &status) == 0) {
    key.exists = true;
    key.device = status.st_dev;
    key.inode = status.st_ino;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  key.name = real != nullptr ? std::string(real) + "/" + last : target;
  std::free(real);
  return key;
}

bool SameFile(const FileKey& a, const FileKey& b) {
  if (a.exists || b.exists) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  }
  return a.name == b.name;
}

// A file that the run reads or writes, and how a message names it.
struct RunFile {
  std::string path;
  std::string role;  // e.g. "an instance file of this run"
  FileKey key;
  bool checkpoint = false;  // the checkpoint written, or the one to resume from
};

// The files the run writes, none of which may be another or one it reads:
// two instance files whose cover files would have the same name (a/x.txt
// and b/x.txt, or a file named twice) would overwrite each other's cover;
// a cover file or the checkpoint that is an instance file or the
// checkpoint to resume from (by name, or the same file through another
// name) would destroy it; a cover file that is the checkpoint would
// replace the search's last state. Said before anything is solved. False
// after the message.
bool OutputFilesSafe(const CommandLine& line) {
  std::vector<RunFile> inputs;
  for (const char* file : line.files) {
    inputs.push_back({file, "an instance file of this run", KeyOf(file)});
  }
  const std::string& resume = line.options.resume;
  if (!resume.empty()) {
    inputs.push_back({resume, "the checkpoint to resume from", KeyOf(resume), true});
  }
  std::vector<RunFile> outputs;
  for (std::size_t i = 0; line.solutions != nullptr && i < line.files.size(); i++) {
    const std::string path = CoverFilePath(line.solutions, line.files[i]);
    for (std::size_t j = 0; j < i; j++) {
      if (outputs[j].path != path) continue;
      UsageError(ShownName(line.files[j]) + " and " + ShownName(line.files[i]) +
                 " would both write the cover file " + ShownName(path));
      return false;
    }
    outputs.push_back({path, "the cover file " + ShownName(path) + " of " +
                                 ShownName(line.files[i]), KeyOf(path)});
  }
  const std::string& written = line.options.checkpoint;
  if (!written.empty()) {
    const RunFile checkpoint = {written, "the checkpoint " + ShownName(written), KeyOf(written),
                                true};
    for (const RunFile& cover : outputs) {
      if (!SameFile(cover.key, checkpoint.key)) continue;
      UsageError(cover.role + " is " + checkpoint.role + ": one would overwrite the other");
      return false;
    }
    outputs.push_back(checkpoint);
  }
  for (const RunFile& output : outputs) {
    for (const RunFile& input : inputs) {
      // Going on writing the checkpoint resumed from is what --resume FILE
      // --checkpoint FILE is for.
      if ((output.checkpoint && input.checkpoint) || !SameFile(output.key, input.key)) continue;
      UsageError(output.role + " is " + input.role + " (" + ShownName(input.path) +
                 "): it would be overwritten");
      return false;
    }
  }
  return true;
}

// Writes the outcome's cover file, or says why there is none. Interrupts
// wait until the file is whole or gone.
void WriteCover(const char* folder, FileOutcome* outcome) {
  if (!outcome->result.has_cover) {
    outcome->cover_file = CoverFileState::kNoCover;
    return;
  }
  outcome->cover_path = CoverFilePath(folder, outcome->file);
  InterruptsHeldBack held;
  try {
    covsolve::WriteSolution(outcome->cover_path, outcome->result.cost, outcome->result.columns);
    outcome->cover_file = CoverFileState::kWritten;
  } catch (const covsolve::Error& error) {
    std::fprintf(stderr, "covsolve: %s: %s\n", ShownName(outcome->cover_path).c_str(),
                 error.fault().c_str());
    outcome->cover_file = CoverFileState::kNotWritten;
    outcome->cover_fault = std::strerror(error.system_error() != 0 ? error.system_error() : EIO);
  }
}

void Record(RunState* run, const FileOutcome& outcome) {
  CountOutcome(&run->totals, outcome);
  if (outcome.failed || outcome.cover_file == CoverFileState::kNotWritten ||
      !outcome.result.checkpoint_fault.empty()) {
    run->failed = true;
  }
  if (outcome.options_refused) run->options_refused = true;
  const covsolve::Status status = outcome.result.status;
  if (!outcome.failed &&
      (status == covsolve::Status::kTimeLimit || status == covsolve::Status::kNodeLimit ||
       status == covsolve::Status::kMemoryLimit)) {
    run->stopped = true;
  }
}

// The results are only worth what reached standard output: each write is
// checked, and the first that fails (a full disk, a closed pipe) is said
// once and fails the run, which goes on with the other files and their
// cover files.
void CheckStandardOutput(RunState* run) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
  const int error = errno;
  if (!run->output_failed) {
    std::fprintf(stderr, "covsolve: the results cannot be written to standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
  }
  run->output_failed = true;
}

// One instance's results on standard output: its JSON line, or its block
// (an empty line before each block but the first, and in the classic mode
// after the batch's progress lines too).
void ReportOutcome(const CommandLine& line, int index, const FileOutcome& outcome) {
  if (line.json) {
    PrintJsonOutcome(outcome);
    return;
  }
  if (index > 0 || line.classic) std::printf("\n");
  PrintResultBlock(outcome);
}

// The total: always as a JSON line, so that a script can count on it; as
// a block's total line only after several files.
void ReportTotals(const CommandLine& line, const RunTotals& totals) {
  if (line.json) {
    PrintJsonTotals(totals);
    return;
  }
  if (totals.files <= 1) return;
  std::printf("\n");
  PrintTotals(totals);
}

int ExitStatus(const RunState& run) {
  if (InterruptRequested.load()) return kModeStatusSignalBase + InterruptSignal();
  if (run.options_refused) return kModeStatusUsage;
  if (run.failed || run.output_failed) return kModeStatusFailed;
  if (run.stopped) return kModeStatusStopped;
  return kModeStatusSolved;
}

// Solves the files one after the other, each search with the command
// line's options; an interrupt ends the run after the instance in
// progress.
int RunFiles(const CommandLine& line, bool output_closed, RunHelpers* helpers) {
  const Clock::time_point start = Clock::now();
  covsolve::Options options = line.options;
  options.stop = &InterruptRequested;
  const ProgressMode progress = ChooseProgressMode(line.quiet, line.log);

  RunState run;
  const int files = static_cast<int>(line.files.size());
  run.totals.files = files;
  int started = 0;  // files taken up so far
  for (; started < files && !InterruptRequested.load(); started++) {
    const char* file = line.files[started];
    FileOutcome outcome;
    outcome.file = file;
    if (line.classic) {
      SolveInstanceFileClassic(file, line.format, &outcome);
    } else {
      SolveInstanceFile(file, line.format, options, progress, helpers, &outcome);
    }
    if (line.solutions != nullptr) WriteCover(line.solutions, &outcome);
    ReportOutcome(line, started, outcome);
    Record(&run, outcome);
    CheckStandardOutput(&run);
  }
  run.totals.not_started = files - started;
  run.totals.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ReportTotals(line, run.totals);
  CheckStandardOutput(&run);
  if (output_closed) {
    std::fprintf(stderr, "covsolve: standard output is closed: the results reach no one\n");
    run.output_failed = true;
  }
  return ExitStatus(run);
}

}  // namespace

int SolverModeMain(int argc, char** argv, bool output_closed, RunHelpers* helpers,
                   Program program) {
  try {
    // One rank a core is the way of MPI: a process with helpers searches
    // on one thread unless told otherwise.
    covsolve::Options defaults;
    if (helpers != nullptr) defaults.threads = 1;
    CommandLine line;
    const ParseOutcome parsed = ParseCommandLine(argc, argv, defaults, &line);
    if (parsed == ParseOutcome::kHelp) {
      PrintUsage(program, defaults);
      return kModeStatusSolved;
    }
    if (parsed == ParseOutcome::kHelpAdvanced) {
      PrintAdvancedUsage();
      return kModeStatusSolved;
    }
    if (parsed == ParseOutcome::kVersion) {
      std::printf("covsolve %s\n", COVSOLVE_VERSION);
      return kModeStatusSolved;
    }
    if (parsed == ParseOutcome::kRun && helpers != nullptr && line.classic) {
      UsageError("--classic searches in one process: use covsolve");
      return kModeStatusUsage;
    }
    if (parsed == ParseOutcome::kUsageError ||
        (line.solutions != nullptr && !SolutionFolderUsable(line.solutions)) ||
        !OutputFilesSafe(line)) {
      return kModeStatusUsage;
    }
    // A closed pipe on standard output is a failed write, said once; the
    // other files are still solved and their cover files written.
    signal(SIGPIPE, SIG_IGN);
    // The batch's search cannot be stopped part-way: with --classic, the
    // signals keep their default action and end the program at once.
    if (!line.classic && !CatchInterrupts()) {
      std::fprintf(stderr,
                   "covsolve: a stop signal cannot be caught (%s); it will end the run at once\n",
                   std::strerror(errno));
    }
    return RunFiles(line, output_closed, helpers);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "covsolve: out of memory\n");
    return kModeStatusFailed;
  }
}
