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

const char* CoverFileWords(TCoverFileState state) {
  switch (state) {
    case TCoverFileState::kWritten:
      return "written";
    case TCoverFileState::kNoCover:
      return "none";
    case TCoverFileState::kNotWritten:
      return "not written";
    case TCoverFileState::kNotAsked:
      break;
  }
  return "not asked";
}

// The cover's columns from 1, as the instance and cover files count them;
// the outcome's are from 0 and already ascending.
Json CoverColumns(const TFileOutcome& outcome) {
  if (!outcome.HasCover) return Json(nullptr);
  Json columns = Json::array();
  for (int col : outcome.Cols) columns.push_back(col + 1);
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

void PrintJsonOutcome(const TFileOutcome& outcome) {
  const bool no_cover = outcome.Status == TFileStatus::kNoCover;
  const bool failed = outcome.Status == TFileStatus::kFailed;
  const bool has_path = outcome.CoverFile == TCoverFileState::kWritten ||
                        outcome.CoverFile == TCoverFileState::kNotWritten;
  Json line;
  line["type"] = "instance";
  line["file"] = outcome.File;
  line["rows"] = Maybe(outcome.Read, outcome.NumRow);
  line["columns"] = Maybe(outcome.Read, outcome.NumCol);
  line["nonzeros"] = Maybe(outcome.Read, outcome.NonZeros);
  line["status"] = StatusWords(outcome.Status);
  line["failure"] = Maybe(failed, outcome.Failure);
  line["uncovered_row"] = Maybe(no_cover, outcome.UncoverableRow + 1);
  line["cost"] = Maybe(outcome.HasCover, outcome.Cost);
  line["cover"] = CoverColumns(outcome);
  line["bound"] = Maybe(outcome.HasBound, outcome.Bound);
  line["gap"] = Maybe(outcome.HasCover && outcome.HasBound,
                      AsPrinted(GapPercent(outcome.Cost, outcome.Bound), 2));
  line["nodes"] = outcome.Nodes;
  line["seconds"] = AsPrinted(outcome.Seconds, 3);
  line["resumed_nodes"] = Maybe(outcome.Resumed, outcome.ResumedNodes);
  line["resumed_seconds"] = Maybe(outcome.Resumed, AsPrinted(outcome.ResumedSeconds, 3));
  line["solution"] = CoverFileWords(outcome.CoverFile);
  line["solution_path"] = Maybe(has_path, outcome.CoverPath);
  line["solution_fault"] =
      Maybe(outcome.CoverFile == TCoverFileState::kNotWritten, outcome.CoverFault);
  PrintLine(line);
}

void PrintJsonTotals(const TRunTotals& totals) {
  Json line;
  line["type"] = "total";
  line["files"] = totals.Files;
  line["optimal"] = totals.Optimal;
  line["no_cover"] = totals.NoCover;
  line["stopped"] = totals.Stopped;
  line["failed"] = totals.Failed;
  line["not_started"] = totals.NotStarted;
  line["seconds"] = AsPrinted(totals.Seconds, 3);
  PrintLine(line);
}
