#include "classic/batch.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "classic/console.h"
#include "classic/cover_check.h"
#include "classic/incumbent.h"
#include "classic/instance_loading.h"
#include "classic/instance_reader.h"
#include "classic/memory_budget.h"
#include "classic/problem_record.h"
#include "classic/run_cover.h"
#include "classic/search.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "covsolve/covsolve.h"
#include "problem/instance_file.h"

namespace {

constexpr int kInstanceCount = 5;      // the batch solves this many files
constexpr int kRootIterations = 300;   // subgradient iterations at the root
constexpr float kRootAlpha = 2.0f;     // step parameter of the root's run
constexpr const char* kReportName = "out.txt";

using TickClock = std::chrono::steady_clock;

// The tick counter's frequency in ticks per second. False when the platform
// has no high-resolution counter; the steady clock is always there, and its
// frequency is its period's inverse.
bool TickFrequency(int64_t* frequency) {
  *frequency = static_cast<int64_t>(TickClock::period::den / TickClock::period::num);
  return true;
}

int64_t TickCount() { return TickClock::now().time_since_epoch().count(); }

// Ticks over frequency, divided in single precision as the report shows it.
double TicksToSeconds(int64_t ticks, int64_t frequency) {
  return static_cast<double>(static_cast<float>(ticks) / static_cast<float>(frequency));
}

int64_t AskFrequency() {
  int64_t frequency = 0;
  if (!TickFrequency(&frequency)) std::printf("\tno go QueryPerformance not present");
  std::printf("\tfreq test:   %lld ticks/sec\n", static_cast<long long>(frequency));
  return frequency;
}

// The instance has no cover when some row has no column. Names the first
// such row, numbered from 1 as in the file.
bool EveryRowCoverable(const char* path) {
  for (int r = 0; r < GS.NumRow; r++) {
    if (GS.RowNumOnes[r] == 0) {
      std::printf("\n%s: row %d is covered by no column, so the instance has no cover\n", path,
                  r + 1);
      return false;
    }
  }
  return true;
}

void ShowResult(const TIncumbent* best) {
  if (best->Found == 1) {
    std::printf("\nLa soluzione \xE8 stata trovata\n");
    Incumbent_disp(best);
  } else {
    std::printf("\nLa soluzione non  \xE8 stata trovata\n");
  }
}

// Writes one statistics record to the report and the same text to the
// console. A failed report write leaves its errno in *failure, unless an
// earlier one is already there.
void WriteRecord(FILE* report, int max_length, double seconds, int* failure) {
  char record[128];
  std::snprintf(record, sizeof record, "\n \t %d \t %d \t %f", nodicreati, max_length, seconds);
  if (std::fputs(record, report) < 0 && *failure == 0) *failure = errno;
  std::fputs(record, stdout);
}

// Flushes and closes the report; a failure leaves its errno in *failure.
void CloseReport(FILE* report, int* failure) {
  if (std::fflush(report) != 0 && *failure == 0) *failure = errno;
  if (std::ferror(report) != 0 && *failure == 0) *failure = EIO;
  if (std::fclose(report) != 0 && *failure == 0) *failure = errno;
}

// Solves one file and writes its record; false when the file was skipped.
// A file that LoadInstance turns down (unreadable, costs outside the range
// solved exactly, a record beyond the memory budget) is skipped: no record,
// no key read.
bool RunInstance(const char* path, FILE* report, int64_t frequency, int* max_length,
                 int* failure) {
  if (LoadInstance(path) == 0) {
    std::printf("\n%s: skipped, nothing solved for this file\n", path);
    return false;
  }
  // An instance with a row that no column covers has no cover: it is
  // reported as such, with its record, but not bounded.
  const bool coverable = EveryRowCoverable(path);
  TBrenchStruct* root = nullptr;
  if (coverable) Init_BrenchStruct(GS.NumCol, &root);
  TIncumbent best;
  InitIncumbent(&best);

  const int64_t start = TickCount();
  if (coverable) SolveLoadedInstance(root, &best, max_length);
  const int64_t elapsed = TickCount() - start;

  ShowResult(&best);
  WriteRecord(report, *max_length, TicksToSeconds(elapsed, frequency), failure);
  WaitForKey();
  FreeIncumbent(&best);
  DeleteGS();
  return true;
}

// Reads the file and loads it into GS, which must be empty, as the batch's
// loader does; the loader's messages, which start with a line end as on
// the batch's console, are taken into `lines` instead. False when the
// loader turned the file down, GS then being empty.
bool ReadAndLoad(const std::string& path, covsolve::Format format, const std::string& shown_name,
                 std::vector<std::string>* lines) {
  covsolve::internal::InstanceLists lists;
  try {
    lists = covsolve::internal::ReadInstanceFile(path, format);
  } catch (const covsolve::internal::FileFault& fault) {
    throw covsolve::Error(fault.path(), fault.line(), fault.text(), fault.system_error());
  }
  TInstanceLists instance = {};
  if (!TakeLists(lists, &instance)) throw std::bad_alloc();
  lists = covsolve::internal::InstanceLists{};
  std::string messages;
  CollectLoaderMessages(&messages);
  const int loaded = LoadInstanceLists(shown_name.c_str(), instance);
  CollectLoaderMessages(nullptr);
  FreeInstanceLists(&instance);
  std::size_t at = 0;
  while (at < messages.size()) {
    std::size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    if (end > at) lines->push_back(messages.substr(at, end - at));
    at = end + 1;
  }
  return loaded != 0;
}

// The first row of GS that no column covers, or -1.
int FirstUncoveredRow() {
  for (int r = 0; r < GS.NumRow; r++) {
    if (GS.RowNumOnes[r] == 0) return r;
  }
  return -1;
}

long long NonZerosOfGS() {
  long long count = 0;
  for (int c = 0; c < GS.NumCol; c++) count += GS.ColNumOnes[c];
  return count;
}

// Bounds and searches the instance in GS, whose every row has a column,
// and takes its incumbent into `outcome` with the verdict of its check.
void SearchLoaded(BatchFileOutcome* outcome) {
  nodicreati = 0;
  int max_length = 0;
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TIncumbent best;
  InitIncumbent(&best);
  SolveLoadedInstance(root, &best, &max_length);
  // The batch's lines start with a line end and leave the last one open.
  std::printf("\n");
  outcome->nodes = nodicreati;
  if (best.Found == 1) {
    outcome->found_cover = true;
    outcome->cost = static_cast<long long>(best.Cost);
    outcome->columns.assign(best.Cols, best.Cols + best.NumCols);
    CheckCoverOfGS(best.Cols, best.NumCols, outcome->cost, &outcome->cover_fault);
  }
  FreeIncumbent(&best);
}

}  // namespace

BatchFileOutcome SolveFileAsBatch(const std::string& path, covsolve::Format format,
                                  const std::string& shown_name) {
  BatchFileOutcome outcome;
  outcome.loaded = ReadAndLoad(path, format, shown_name, &outcome.loader_lines);
  if (!outcome.loaded) return outcome;
  outcome.num_rows = GS.NumRow;
  outcome.num_columns = GS.NumCol;
  outcome.num_nonzeros = NonZerosOfGS();
  outcome.uncovered_row = FirstUncoveredRow();
  if (outcome.uncovered_row < 0) SearchLoaded(&outcome);
  DeleteGS();
  GS = TGlobalS{};
  return outcome;
}

void SolveLoadedInstance(TBrenchStruct* root, TIncumbent* best, int* max_length) {
  int is_optimal_reached = 0;
  root->LowerBound = SubGradientLoop(root, kRootIterations, kRootAlpha, &is_optimal_reached);
  std::memcpy(root->RedCost, GS.RedCost, sizeof(float) * GS.RedCostDim);
  std::memcpy(root->Penalty, GS.Penalty, sizeof(float) * GS.PenaltyDim);
  if (RunCover.Found == 1) TakeRunCover(best, root, ub);
  if (is_optimal_reached == 1) {  // the root's cover, the incumbent already, is optimal
    DeleteNode(&root);
    return;
  }
  // The open list starts as the root alone; the search frees every node it
  // takes off it, the root first.
  TBrenchStruct* tree = root;
  TBrenchStruct* last = root;
  Search(&tree, best, &last, max_length);
}

int Algoritmo(char** nomefile) {
  // A malformed memory budget is said once, before anything is created,
  // rather than as a skip of every file.
  TMemoryBudget budget = {};
  if (ReadMemoryBudget(&budget) == 0) return kStatusNothingSolved;
  nodicreati = 0;
  int max_length = 0;
  const int64_t frequency = AskFrequency();

  FILE* report = std::fopen(kReportName, "w");
  if (report == nullptr) {
    std::fprintf(stderr, "%s: cannot create the run report: %s\n", kReportName,
                 std::strerror(errno));
    return kStatusReportFailed;
  }
  int failure = 0;  // errno of the first failed report write
  int solved = 0;
  for (int i = 0; i < kInstanceCount; i++) {
    if (RunInstance(nomefile[i], report, frequency, &max_length, &failure)) solved++;
  }
  CloseReport(report, &failure);
  if (failure != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s: cannot write the run report: %s\n", kReportName,
                 std::strerror(failure));
  }
  WaitForKey();
  if (failure != 0) return kStatusReportFailed;
  return solved > 0 ? 0 : kStatusNothingSolved;
}

void provatempo() {
  std::printf(" Value of CLOCKS_PER_SEC is :    %f  ticks/sec\n", 1000.0);
  const int64_t frequency = AskFrequency();
  const int64_t reading = TickCount();
  std::printf("QueryPerformanceCounter testpoint :   %lld  ticks\n", static_cast<long long>(reading));
  const int64_t first = TickCount();
  const int64_t second = TickCount();
  const int64_t difference = second - first;
  std::printf("\tElapsed CPU time test:   %.9f  sec  ticks %d\n",
              TicksToSeconds(difference, frequency), static_cast<int>(difference));
}
