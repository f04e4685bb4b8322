/*
 * Turns one file's outcome into its result block and a run's counters into the total line, both on
 * standard output. An outcome from NewFileOutcome counts as a failure until its status is changed.
 * PrintResultBlock has the small text functions word the values and PrintLine lay them out, while
 * CountOutcome adds the same outcome to the totals that PrintTotals prints. Neither printer puts
 * out the empty line between blocks.
 */
#include "driver/result_block.h"

#include <cstdio>
#include <cstdlib>

#include "driver/shown_name.h"

namespace {

// One line of a block: two blanks, the key padded to eight, the value.
void PrintLine(const char* key, const std::string& value) {
  // A key such as "solution" fills the eight characters exactly; a longer one would push its value
  // out of the column.
  std::printf("  %-8s %s\n", key, value.c_str());
}

// The status's words, and in parentheses the uncoverable row (from 1, as in
// the file) or the failure's reason.
std::string StatusText(const TFileOutcome& outcome) {
  const std::string words = StatusWords(outcome.Status);
  if (outcome.Status == TFileStatus::kNoCover) {
    // The row is stored from 0 and shown from 1: a stored 16 prints as row 17.
    return words + " (row " + std::to_string(outcome.UncoverableRow + 1) +
           " is covered by no column)";
  }
  if (outcome.Status == TFileStatus::kFailed) return words + " (" + outcome.Failure + ")";
  return words;
}

std::string CoverText(const TFileOutcome& outcome) {
  if (!outcome.HasCover) return "none";
  const std::size_t count = outcome.Cols.size();
  return std::to_string(outcome.Cost) + " (" + std::to_string(count) +
         (count == 1 ? " column)" : " columns)");
}

std::string BoundText(const TFileOutcome& outcome) {
  if (!outcome.HasBound) return "none";
  // Without a cover there is no cost to measure a gap against, so the bound stands alone.
  if (!outcome.HasCover) return std::to_string(outcome.Bound);
  char gap[64];
  std::snprintf(gap, sizeof gap, " (gap %.2f%%)", GapPercent(outcome.Cost, outcome.Bound));
  return std::to_string(outcome.Bound) + gap;
}

std::string SolutionText(const TFileOutcome& outcome) {
  switch (outcome.CoverFile) {
    case TCoverFileState::kWritten:
      return ShownName(outcome.CoverPath);
    case TCoverFileState::kNoCover:
      return "none (no cover to write)";
    case TCoverFileState::kNotWritten:
      return "not written (" + outcome.CoverFault + ")";
    case TCoverFileState::kNotAsked:
      break;
  }
  return "";
}

}  // namespace

TFileOutcome NewFileOutcome(const char* file) {
  // The empty braces set the numbers to 0 and the flags to false; the row starts at -1 instead,
  // because 0 is a real row.
  TFileOutcome outcome{};
  // Only the pointer is kept, so the name must outlive the outcome.
  outcome.File = file;
  outcome.Status = TFileStatus::kFailed;
  outcome.UncoverableRow = -1;
  outcome.CoverFile = TCoverFileState::kNotAsked;
  return outcome;
}

const char* StatusWords(TFileStatus status) {
  switch (status) {
    case TFileStatus::kOptimal:
      return "optimal";
    case TFileStatus::kNoCover:
      return "no cover";
    case TFileStatus::kTimeLimit:
      return "time limit";
    case TFileStatus::kNodeLimit:
      return "node limit";
    case TFileStatus::kInterrupted:
      return "interrupted";
    case TFileStatus::kFailed:
      break;
  }
  return "failed";
}

double GapPercent(long long cost, long long bound) {
  // The scale is the cost's magnitude but at least 1, which keeps the division away from 0: cost
  // 429 and bound 425 give 100 * 4 / 429 = 0.93, cost 0 and bound -2 give 200.
  const long long magnitude = std::llabs(cost);
  const double scale = magnitude > 1 ? static_cast<double>(magnitude) : 1.0;
  return 100.0 * static_cast<double>(cost - bound) / scale;
}

void PrintResultBlock(const TFileOutcome& outcome) {
  if (outcome.Read) {
    std::printf("%s: %d rows, %d columns, %lld non-zeros\n", ShownName(outcome.File).c_str(),
                outcome.NumRow, outcome.NumCol, outcome.NonZeros);
  } else {
    std::printf("%s: not read\n", ShownName(outcome.File).c_str());
  }
  PrintLine("status", StatusText(outcome));
  PrintLine("cover", CoverText(outcome));
  PrintLine("bound", BoundText(outcome));
  PrintLine("nodes", std::to_string(outcome.Nodes));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", outcome.Seconds);
  PrintLine("seconds", seconds);
  if (outcome.Resumed) {
    char resumed[96];
    std::snprintf(resumed, sizeof resumed, "%lld nodes, %.3f seconds", outcome.ResumedNodes,
                  outcome.ResumedSeconds);
    PrintLine("resumed", resumed);
  }
  if (outcome.CoverFile != TCoverFileState::kNotAsked) PrintLine("solution", SolutionText(outcome));
  // Flushed so that a script on a pipe gets the block now, not when the buffer fills.
  std::fflush(stdout);
}

void CountOutcome(TRunTotals* totals, const TFileOutcome& outcome) {
  // Files, NotStarted and Seconds are not touched here; PrintTotals prints them as the caller set
  // them.
  switch (outcome.Status) {
    case TFileStatus::kOptimal:
      totals->Optimal++;
      break;
    case TFileStatus::kNoCover:
      totals->NoCover++;
      break;
    case TFileStatus::kTimeLimit:
    case TFileStatus::kNodeLimit:
    case TFileStatus::kInterrupted:
      totals->Stopped++;
      break;
    case TFileStatus::kFailed:
      totals->Failed++;
      break;
  }
}

void PrintTotals(const TRunTotals& totals) {
  std::printf("total: %d files, %d optimal, %d no cover, %d stopped, %d failed, %d not started, "
              "%.3f seconds\n",
              totals.Files, totals.Optimal, totals.NoCover, totals.Stopped, totals.Failed,
              totals.NotStarted, totals.Seconds);
  std::fflush(stdout);
}
