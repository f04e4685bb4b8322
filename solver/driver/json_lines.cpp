#include "driver/json_lines.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Keys stay in the order they are set, so that "type" comes first and
// every line of a kind reads alike.
using Json = nlohmann::ordered_json;

// A figure rounded to `decimals` as the block prints it: the block's
// decimal text read back, so that the line and the block never differ in
// the last digit. (std::round(value * 100) / 100 can: the product is
// rounded itself, and may cross the half that printf rounds at.)
double AsPrinted(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::strtod(text, nullptr);
}

// The value, or null when it does not apply.
template <typename Value>
Json Maybe(bool applies, const Value& value) {
  return applies ? Json(value) : Json(nullptr);
}

const char* CoverFileWords(CoverFileState state) {
  switch (state) {
    case CoverFileState::kWritten:
      return "written";
    case CoverFileState::kNoCover:
      return "none";
    case CoverFileState::kNotWritten:
      return "not written";
    case CoverFileState::kNotAsked:
      break;
  }
  return "not asked";
}

// The cover's columns from 1, as the instance and cover files count them;
// the outcome's are from 0 and already ascending.
Json CoverColumns(const covsolve::Result& result) {
  if (!result.has_cover) return Json(nullptr);
  Json columns = Json::array();
  for (int col : result.columns) columns.push_back(col + 1);
  return columns;
}

// Names are bytes, JSON text is Unicode: dump() would throw on a name that
// is not UTF-8, so each invalid sequence is replaced by U+FFFD; with
// ensure_ascii the line is ASCII whatever the name holds.
void PrintLine(const Json& line) {
  const std::string text = line.dump(-1, ' ', true, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void PrintJsonOutcome(const FileOutcome& outcome) {
  const covsolve::Result& result = outcome.result;
  const bool no_cover = !outcome.failed && result.status == covsolve::Status::kNoCover;
  const bool has_path = outcome.cover_file == CoverFileState::kWritten ||
                        outcome.cover_file == CoverFileState::kNotWritten;
  Json line;
  line["type"] = "instance";
  line["file"] = outcome.file;
  line["rows"] = Maybe(outcome.read, outcome.num_rows);
  line["columns"] = Maybe(outcome.read, outcome.num_columns);
  line["nonzeros"] = Maybe(outcome.read, outcome.num_nonzeros);
  line["status"] = StatusWords(outcome);
  line["failure"] = Maybe(outcome.failed, outcome.failure);
  line["uncovered_row"] = Maybe(no_cover, result.uncovered_row + 1);
  line["cost"] = Maybe(result.has_cover, result.cost);
  line["cover"] = CoverColumns(result);
  line["bound"] = Maybe(result.has_bound, result.bound);
  line["gap"] = Maybe(result.has_cover && result.has_bound,
                      AsPrinted(GapPercent(result.cost, result.bound), 2));
  line["nodes"] = result.nodes;
  line["seconds"] = AsPrinted(outcome.seconds, 3);
  line["resumed_nodes"] = Maybe(outcome.resumed, result.resumed_nodes);
  line["resumed_seconds"] = Maybe(outcome.resumed, AsPrinted(result.resumed_seconds, 3));
  const bool searched = result.peak_memory > 0;
  line["peak_memory"] = Maybe(searched, result.peak_memory);
  line["peak_disk_nodes"] = Maybe(searched, result.peak_disk_nodes);
  line["peak_disk_bytes"] = Maybe(searched, result.peak_disk_bytes);
  line["checkpoints"] = Maybe(searched, result.checkpoints);
  line["checkpoint_seconds"] = Maybe(searched, AsPrinted(result.checkpoint_seconds, 3));
  line["solution"] = CoverFileWords(outcome.cover_file);
  line["solution_path"] = Maybe(has_path, outcome.cover_path);
  line["solution_fault"] =
      Maybe(outcome.cover_file == CoverFileState::kNotWritten, outcome.cover_fault);
  PrintLine(line);
}

void PrintJsonTotals(const RunTotals& totals) {
  Json line;
  line["type"] = "total";
  line["files"] = totals.files;
  line["optimal"] = totals.optimal;
  line["no_cover"] = totals.no_cover;
  line["stopped"] = totals.stopped;
  line["failed"] = totals.failed;
  line["not_started"] = totals.not_started;
  line["seconds"] = AsPrinted(totals.seconds, 3);
  PrintLine(line);
}
