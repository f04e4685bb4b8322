/*
 * Turns the FileOutcome of one instance file into its text block on standard output, and tallies
 * outcomes into RunTotals for the closing total line. Small helpers build the value of one line
 * each, and PrintResultBlock puts them out in a fixed order. StatusWords and GapPercent are shared
 * with the JSON lines and the progress display, so the same words and figures appear there. The
 * empty line between blocks is not printed here, so it is left to the caller.
 */
#include "driver/result_block.h"

#include <cstdio>
#include <cstdlib>

#include "driver/shown_name.h"

namespace {

// One line of a block: two blanks, the key padded to eight, the value.
void PrintLine(const char* key, const std::string& value) {
  // "solution" fills the eight characters exactly; a longer key would not be cut but would push
  // its value out of the column.
  std::printf("  %-8s %s\n", key, value.c_str());
}

// The status's words, and in parentheses the uncoverable row (from 1, as in
// the file) or the failure's reason.
std::string StatusText(const FileOutcome& outcome) {
  const std::string words = StatusWords(outcome);
  if (outcome.failed) return words + " (" + outcome.failure + ")";
  if (outcome.result.status == covsolve::Status::kNoCover) {
    return words + " (row " + std::to_string(outcome.result.uncovered_row + 1) +
           " is covered by no column)";
  }
  return words;
}

std::string CoverText(const covsolve::Result& result) {
  if (!result.has_cover) return "none";
  const std::size_t count = result.columns.size();
  return std::to_string(result.cost) + " (" + std::to_string(count) +
         (count == 1 ? " column)" : " columns)");
}

// The gap needs both figures, so a bound without a cover stands alone. With cost 429 and bound 425
// the text is "425 (gap 0.93%)".
std::string BoundText(const covsolve::Result& result) {
  if (!result.has_bound) return "none";
  if (!result.has_cover) return std::to_string(result.bound);
  char gap[64];
  std::snprintf(gap, sizeof gap, " (gap %.2f%%)", GapPercent(result.cost, result.bound));
  return std::to_string(result.bound) + gap;
}

std::string SolutionText(const FileOutcome& outcome) {
  switch (outcome.cover_file) {
    case CoverFileState::kWritten:
      return ShownName(outcome.cover_path);
    case CoverFileState::kNoCover:
      return "none (no cover to write)";
    case CoverFileState::kNotWritten:
      return "not written (" + outcome.cover_fault + ")";
    // PrintResultBlock leaves the line out in this state, so the empty text below is not printed.
    case CoverFileState::kNotAsked:
      break;
  }
  return "";
}

}  // namespace

const char* StatusWords(const FileOutcome& outcome) {
  return outcome.failed ? "failed" : covsolve::StatusName(outcome.result.status);
}

// The scale is the cost's magnitude, but at least 1, which avoids dividing by zero: cost 0 with
// bound -2 gives 200, and cost -4 with bound -5 gives 25.
double GapPercent(long long cost, long long bound) {
  const long long magnitude = std::llabs(cost);
  const double scale = magnitude > 1 ? static_cast<double>(magnitude) : 1.0;
  return 100.0 * static_cast<double>(cost - bound) / scale;
}

void PrintResultBlock(const FileOutcome& outcome) {
  if (outcome.read) {
    std::printf("%s: %d rows, %d columns, %lld non-zeros\n", ShownName(outcome.file).c_str(),
                outcome.num_rows, outcome.num_columns, outcome.num_nonzeros);
  } else {
    std::printf("%s: not read\n", ShownName(outcome.file).c_str());
  }
  const covsolve::Result& result = outcome.result;
  PrintLine("status", StatusText(outcome));
  PrintLine("cover", CoverText(result));
  PrintLine("bound", BoundText(result));
  PrintLine("nodes", std::to_string(result.nodes));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", outcome.seconds);
  PrintLine("seconds", seconds);
  if (outcome.resumed) {
    char resumed[96];
    std::snprintf(resumed, sizeof resumed, "%lld nodes, %.3f seconds", result.resumed_nodes,
                  result.resumed_seconds);
    PrintLine("resumed", resumed);
  }
  if (outcome.cover_file != CoverFileState::kNotAsked) PrintLine("solution", SolutionText(outcome));
  // Flushed per block, so that a reader of a pipe or file sees it before the next, possibly long,
  // search.
  std::fflush(stdout);
}

void CountOutcome(RunTotals* totals, const FileOutcome& outcome) {
  // Tested before the status, which need not mean anything for a failed file; returning here keeps
  // the file from being counted twice.
  if (outcome.failed) {
    totals->failed++;
    return;
  }
  switch (outcome.result.status) {
    case covsolve::Status::kOptimal:
      totals->optimal++;
      break;
    case covsolve::Status::kNoCover:
      totals->no_cover++;
      break;
    case covsolve::Status::kTimeLimit:
    case covsolve::Status::kNodeLimit:
    case covsolve::Status::kMemoryLimit:
    case covsolve::Status::kInterrupted:
      totals->stopped++;
      break;
    case covsolve::Status::kOutOfMemory:
      // A search that ran out of memory has failed its file.
      totals->failed++;
      break;
  }
}

void PrintTotals(const RunTotals& totals) {
  std::printf("total: %d files, %d optimal, %d no cover, %d stopped, %d failed, %d not started, "
              "%.3f seconds\n",
              totals.files, totals.optimal, totals.no_cover, totals.stopped, totals.failed,
              totals.not_started, totals.seconds);
  std::fflush(stdout);
}
