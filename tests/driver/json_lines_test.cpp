// covsolve --json (driver/json_lines.h): every line of standard output is a
// JSON object; each instance's holds the figures of its result block, the
// last one the total; names that are not UTF-8 still give JSON; progress
// stays on standard error; output that cannot be written fails the run.
#include <nlohmann/json.hpp>

#include "driver/solver_mode_fixture.h"

namespace {

using namespace solver_mode_test;
using Json = nlohmann::ordered_json;

const std::vector<std::string> kInstanceKeys = {
    "type",    "file",          "rows",     "columns",       "nonzeros",      "status",
    "failure", "uncovered_row", "cost",     "cover",         "bound",         "gap",
    "nodes",   "seconds",       "resumed_nodes", "resumed_seconds", "peak_memory",
    "peak_disk_nodes", "peak_disk_bytes", "checkpoints", "checkpoint_seconds", "solution", "solution_path", "solution_fault"};
const std::vector<std::string> kTotalKeys = {"type",    "files",  "optimal",     "no_cover",
                                             "stopped", "failed", "not_started", "seconds"};

std::vector<std::string> Keys(const Json& line) {
  std::vector<std::string> keys;
  for (const auto& item : line.items()) keys.push_back(item.key());
  return keys;
}

// The lines of `out`, parsed. Every line must be a JSON object with the
// keys of its kind, in order: instance lines, then one total line last.
std::vector<Json> ParseLines(const std::string& out) {
  std::vector<Json> lines;
  EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    Json line = Json::parse(text, nullptr, false);
    EXPECT_TRUE(line.is_object()) << text;
    if (!line.is_object()) continue;
    const bool last = in.peek() == EOF;
    EXPECT_EQ(line["type"], last ? "total" : "instance") << text;
    EXPECT_EQ(Keys(line), last ? kTotalKeys : kInstanceKeys) << text;
    lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty());
  return lines;
}

// A number of the block's text as JSON holds it: a whole number, or a
// decimal one.
Json Number(const std::string& text) {
  if (text.find('.') == std::string::npos) return std::stoll(text);
  return std::stod(text);
}

// The cover file that --solutions writes for `file` in `folder`: the name
// without its folder and without ".txt", and ".sol".
std::string CoverPathOf(const std::string& folder, const std::string& file) {
  std::string stem = file.substr(file.rfind('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
    stem.resize(stem.size() - 4);
  return folder + "/" + stem + ".sol";
}

// What the result block of `file` in `out` says, in the keys of a JSON
// line: all but "seconds", and "cover" is the block's count of columns.
// `cover_folder` is the run's --solutions folder, "" without.
Json BlockFigures(const std::string& out, const std::string& file,
                  const std::string& cover_folder) {
  Json figures;
  figures["type"] = "instance";
  figures["file"] = file;
  const std::size_t at = out.find(file + ": ");
  const std::string header = out.substr(at, out.find('\n', at) - at);
  std::smatch found;
  const bool read = std::regex_search(
      header, found, std::regex("^.*: ([0-9]+) rows, ([0-9]+) columns, ([0-9]+) non-zeros$"));
  figures["rows"] = read ? Number(found[1].str()) : Json();
  figures["columns"] = read ? Number(found[2].str()) : Json();
  figures["nonzeros"] = read ? Number(found[3].str()) : Json();

  const std::string status = BlockValue(out, file, "status");
  figures["status"] = status.substr(0, status.find(" ("));
  figures["failure"] = std::regex_match(status, found, std::regex("failed \\((.*)\\)"))
                           ? Json(found[1].str())
                           : Json();
  figures["uncovered_row"] =
      std::regex_match(status, found,
                       std::regex("no cover \\(row ([0-9]+) is covered by no column\\)"))
          ? Number(found[1].str())
          : Json();

  const std::string cover = BlockValue(out, file, "cover");
  const bool has_cover =
      std::regex_match(cover, found, std::regex("(-?[0-9]+) \\(([0-9]+) columns?\\)"));
  figures["cost"] = has_cover ? Number(found[1].str()) : Json();
  figures["cover"] = has_cover ? Number(found[2].str()) : Json();
  EXPECT_TRUE(has_cover || cover == "none") << cover;

  const std::string bound = BlockValue(out, file, "bound");
  const bool has_bound =
      std::regex_match(bound, found, std::regex("(-?[0-9]+)(?: \\(gap (-?[0-9.]+)%\\))?"));
  figures["bound"] = has_bound ? Number(found[1].str()) : Json();
  figures["gap"] = has_bound && found[2].matched ? Json(std::stod(found[2].str())) : Json();
  EXPECT_TRUE(has_bound || bound == "none") << bound;
  figures["nodes"] = Number(BlockValue(out, file, "nodes"));
  // Seconds are compared as numbers only; the nodes of a resumed run exactly.
  const std::string resumed = BlockValue(out, file, "resumed");
  const bool was_resumed =
      std::regex_match(resumed, found, std::regex("([0-9]+) nodes, [0-9.]+ seconds"));
  figures["resumed_nodes"] = was_resumed ? Number(found[1].str()) : Json();
  figures["resumed_seconds"] = Json();

  const std::string solution = BlockValue(out, file, "solution");
  const bool not_written = std::regex_match(solution, found, std::regex("not written \\((.*)\\)"));
  figures["solution"] = solution.empty()                         ? "not asked"
                        : solution == "none (no cover to write)" ? "none"
                        : not_written                            ? "not written"
                                                                 : "written";
  figures["solution_path"] = figures["solution"] == "written" ? Json(solution)
                             : not_written ? Json(CoverPathOf(cover_folder, file))
                                           : Json();
  figures["solution_fault"] = not_written ? Json(found[1].str()) : Json();
  return figures;
}

// The cover of a JSON line in the layout of a cover file, for the check
// of the fixture.
std::string AsCoverFile(const Json& line) {
  std::string text = std::to_string(line["cost"].get<long long>()) + "\n";
  for (std::size_t k = 0; k < line["cover"].size(); k++) {
    text += (k > 0 ? " " : "") + std::to_string(line["cover"][k].get<int>());
  }
  return text + "\n";
}

struct FiguresCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> files;  // "long.txt" is the long instance; "missing.txt" is not written
  std::vector<int> total;          // files, optimal, no cover, stopped, failed, not started
  int status;
};

class JsonLines : public SolverMode {};

// Each instance line says what the result block of the same run without
// --json says (but the seconds), its cover is a cover of the instance (the
// one in its cover file, when written), and the total line counts the
// outcomes, also after a single file. Standard error and the exit status
// are those of the run with blocks.
TEST_F(JsonLines, InstanceLinesHoldTheFiguresOfTheResultBlocks) {
  const std::vector<FiguresCase> cases = {
      {"every status but stopped, cover files written and not",
       {"--solutions", "sols"},
       {"small.txt", "none.txt", "searched", "missing.txt", "bad.txt", "ring.txt"},
       {6, 3, 1, 0, 2, 0},
       1},
      {"stopped at the node limit, one file",
       {"--node-limit", "0"},
       {"long.txt"},
       {1, 0, 0, 1, 0, 0},
       3},
      {"stopped before any cover, cover file none",
       {"--time-limit", "0", "--solutions", "sols"},
       {"long.txt"},
       {1, 0, 0, 1, 0, 0},
       3},
  };
  const std::map<std::string, std::string> texts = {
      {"small.txt", kSmall},   {"none.txt", kUncoverable}, {"searched", kSearched},
      {"bad.txt", kMalformed}, {"ring.txt", kRing},        {"long.txt", long_instance_}};
  for (const auto& [name, text] : texts) Write(name, text);
  fs::create_directory(folder_ / "sols");
  fs::create_directory(folder_ / "sols/ring.sol");  // a folder where ring.txt's cover would go

  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One thread, so that both runs bound the same nodes.
    std::vector<std::string> args = {"--threads", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), c.files.begin(), c.files.end());
    const RunResult blocks = Solve(args);
    args.insert(args.begin(), "--json");
    const RunResult json = Solve(args);

    EXPECT_EQ(json.status, c.status) << json.err;
    EXPECT_EQ(blocks.status, c.status) << blocks.err;
    EXPECT_EQ(json.err, blocks.err);
    const std::vector<Json> lines = ParseLines(json.out);
    ASSERT_EQ(lines.size(), c.files.size() + 1) << json.out;
    const std::string cover_folder = c.options.back() == "sols" ? "sols" : "";
    for (std::size_t i = 0; i < c.files.size(); i++) {
      const std::string& file = c.files[i];
      SCOPED_TRACE(file);
      Json line = lines[i];
      EXPECT_EQ(line["file"], file);  // in the order of the command line
      EXPECT_TRUE(line["seconds"].is_number()) << line;
      line.erase("seconds");
      EXPECT_TRUE(line["resumed_seconds"].is_null() || line["resumed_seconds"].is_number());
      line["resumed_seconds"] = Json();
      // The memory and disk of a search that ran; the blocks do not show them.
      const bool searched = line["peak_memory"].is_number();
      for (const char* key : {"peak_memory", "peak_disk_nodes", "peak_disk_bytes", "checkpoints",
                              "checkpoint_seconds"}) {
        EXPECT_EQ(line[key].is_number(), searched) << key;
        EXPECT_TRUE(!line[key].is_number() || line[key].get<long long>() >= 0) << key;
        line.erase(key);
      }
      if (line["cover"].is_array()) {
        const std::string cover = AsCoverFile(line);
        EXPECT_EQ(CoverFileFault(texts.at(file), cover), "");
        if (line["solution"] == "written") {
          EXPECT_EQ(Read(line["solution_path"].get<std::string>()), cover);
        }
        line["cover"] = line["cover"].size();
      }
      const Json figures = BlockFigures(blocks.out, file, cover_folder);
      EXPECT_EQ(line, figures);
    }
    const Json& total = lines.back();
    EXPECT_EQ((std::vector<int>{total["files"], total["optimal"], total["no_cover"],
                                total["stopped"], total["failed"], total["not_started"]}),
              c.total);
    EXPECT_TRUE(total["seconds"].is_number()) << total;
  }
}

// A line is written and flushed as its instance ends, not when the run
// does; Ctrl-C reports the instance in progress as interrupted and the
// total counts the file not started. Progress stays on standard error.
TEST_F(JsonLines, EachLineIsOutAsItsInstanceEndsAndTheTotalEndsEveryRun) {
  Write("small.txt", kSmall);
  WriteLong("long.txt");
  Write("ring.txt", kRing);

  const pid_t pid = StartCovsolve({"--json", "--log", "small.txt", "long.txt", "ring.txt"});
  // Once a log line names long.txt, small.txt has ended and its line is
  // out (small.txt's own log lines come before it).
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(240);
  while (ReadFile(capture_ / "err").find("file=long.txt") == std::string::npos &&
         Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string before = ReadFile(capture_ / "out");
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const RunResult run = Collect(Finish(pid, 120));

  EXPECT_EQ(run.status, 130) << run.err;
  ASSERT_EQ(Count(before, "\n"), 1) << before;
  EXPECT_EQ(Json::parse(before)["file"], "small.txt");
  const std::vector<Json> lines = ParseLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(run.out.rfind(before, 0), 0u);
  EXPECT_EQ(lines[0]["status"], "optimal");
  EXPECT_EQ(lines[0]["cover"], Json::parse("[1, 2]"));
  EXPECT_EQ(lines[0]["solution"], "not asked");
  EXPECT_EQ(lines[1]["file"], "long.txt");
  EXPECT_EQ(lines[1]["status"], "interrupted");
  EXPECT_EQ((std::vector<int>{lines[2]["files"], lines[2]["optimal"], lines[2]["stopped"],
                              lines[2]["not_started"]}),
            (std::vector<int>{3, 1, 1, 1}));
  EXPECT_NE(run.err.find("log seconds="), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("log "), std::string::npos);
}

// Names are bytes; a line is ASCII JSON whatever they hold: a sequence
// that is not UTF-8 becomes U+FFFD, the rest of the name stays, and other
// characters come back as they were once the line is parsed. The cover
// file's path, which holds the name, is written the same way.
TEST_F(JsonLines, NamesThatAreNotUtf8StillGiveJsonThatNamesTheFile) {
  struct NameCase {
    std::string file;    // as named on the command line
    bool written;        // the file exists (with kSmall)
    std::string parsed;  // "file" once the line is parsed
  };
  const std::vector<NameCase> cases = {
      {"bad\xff.txt", true, "bad\xEF\xBF\xBD.txt"},
      {"half\xc3.txt", true, "half\xEF\xBF\xBD.txt"},
      {"caf\xc3\xa9.txt", true, "caf\xc3\xa9.txt"},
      {"a\nb.txt", true, "a\nb.txt"},
      {"\x1b[2J\xfe.txt", false, "\x1b[2J\xEF\xBF\xBD.txt"},
  };
  fs::create_directory(folder_ / "sols");
  std::vector<std::string> args = {"--json", "--solutions", "sols"};
  for (const NameCase& c : cases) {
    if (c.written) Write(c.file, kSmall);
    args.push_back(c.file);
  }

  const RunResult run = Solve(args);

  EXPECT_EQ(run.status, 1) << run.err;
  for (unsigned char byte : run.out) {
    EXPECT_TRUE(byte == '\n' || (byte >= ' ' && byte <= '~')) << static_cast<int>(byte);
  }
  const std::vector<Json> lines = ParseLines(run.out);
  ASSERT_EQ(lines.size(), cases.size() + 1) << run.out;
  for (std::size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(run.out);
    EXPECT_EQ(lines[i]["file"], cases[i].parsed);
    EXPECT_EQ(lines[i]["status"], cases[i].written ? "optimal" : "failed");
    if (cases[i].written) {
      EXPECT_EQ(lines[i]["solution_path"],
                "sols/" + cases[i].parsed.substr(0, cases[i].parsed.size() - 4) + ".sol");
    }
  }
  EXPECT_EQ(Read("sols/bad\xff.sol"), "5\n1 2\n");
}

// Lines that cannot reach standard output fail the run, said once, as the
// blocks do.
TEST_F(JsonLines, LinesThatCannotBeWrittenFailTheRunOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Write("small.txt", kSmall);

  const int status = Finish(Start(COVSOLVE_BINARY, {"--json", "small.txt", "missing.txt"}, folder_,
                                  "/dev/full", capture_ / "err"),
                            120);

  EXPECT_EQ(status, 1);
  EXPECT_EQ(
      ReadFile(capture_ / "err"),
      "covsolve: the results cannot be written to standard output: No space left on device\n"
      "covsolve: missing.txt: the file cannot be opened: No such file or directory; not solved\n");
}

}  // namespace
