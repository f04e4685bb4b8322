// libFuzzer target for the instance file reader, in every format.
//
// Each input is written to a file and read with ReadInstanceFile in the
// row, rail and Steiner formats and in kAuto. The input's text (gzip data
// unpacked first, member after member) is also parsed in each format by
// independent_parse.h.
//  - In a named format, the file is read exactly when the independent parse
//    finds it valid, and then to the same lists; otherwise the fault is
//    kMalformed.
//  - In kAuto, the outcome is the one that the rules of the line layout
//    give (ExpectedAuto, written from the rules, apart from the reader):
//    the format taken and its lists, or kAmbiguous, or kMalformed naming
//    the format whose fault is said.
//  - Every fault's what() is "<path>: line L: <text>" (or "<path>: <text>"
//    when no line applies) in printable ASCII, whatever bytes the file
//    holds, and L is a line of the text.
// Gzip data that is damaged, stops within a member or has bytes after a
// member that start no other is read in no format. Gzip data that unpacks
// to more than kMaxText is held to the same rules against the named
// formats' own outcomes instead.
// A crash, a sanitizer report, a leak, a hang or a disagreement (abort) is a
// finding.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "independent_parse.h"
#include "problem/instance_file.h"

namespace {

using covsolve::internal::FileFault;
using covsolve::internal::FileFaultKind;
using covsolve::Format;
using covsolve::internal::InstanceLists;
using independent::Expected;
using independent::Layout;

// The most text that gzip data may unpack to and still be parsed here.
constexpr std::size_t kMaxText = 1 << 20;

constexpr Format kFormats[] = {Format::kRow, Format::kRail, Format::kSteiner};

int instance_fd = -1;       // the file each input is written to
std::string instance_path;  // its name, which the reader opens anew

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "\ninstance_file_fuzz: %s (%lld, %lld)\n", what, a, b);
  std::fflush(stderr);
  std::abort();
}

#define EXPECT(condition, ...) \
  do {                         \
    if (!(condition)) Fail(#condition, ##__VA_ARGS__); \
  } while (0)

// One read of the file: its lists, or its fault.
struct Outcome {
  bool read = false;
  InstanceLists lists;
  FileFaultKind kind = FileFaultKind::kMalformed;
  std::string what;
  long long line = 0;
};

Outcome Read(Format format) {
  Outcome outcome;
  try {
    outcome.lists = covsolve::internal::ReadInstanceFile(instance_path, format);
    outcome.read = true;
  } catch (const FileFault& fault) {
    outcome.kind = fault.kind();
    outcome.what = fault.what();
    outcome.line = fault.line();
    const std::string lead = instance_path + ": ";
    const std::string line = fault.line() == 0 ? "" : "line " + std::to_string(fault.line()) + ": ";
    EXPECT(fault.path() == instance_path);
    EXPECT(!fault.text().empty());
    EXPECT(outcome.what == lead + line + fault.text());
  }
  return outcome;
}

// A fault's message is one line of printable ASCII, and its line, when it
// has one, is a line of the text (`lines` of them; 1 for an empty text).
void CheckFault(const Outcome& outcome, long long lines) {
  for (const char byte : outcome.what) {
    const unsigned char c = static_cast<unsigned char>(byte);
    EXPECT(c >= 0x20 && c <= 0x7E, c);
  }
  EXPECT(outcome.line >= 0 && outcome.line <= lines, outcome.line, lines);
  if (outcome.kind == FileFaultKind::kMalformed) EXPECT(outcome.line >= 1, outcome.line);
}

// The lists are well formed: counts that agree, every column in range.
void CheckShape(const InstanceLists& lists) {
  EXPECT(lists.num_rows >= 0 && lists.num_cols >= 0, lists.num_rows, lists.num_cols);
  EXPECT(lists.costs.size() == static_cast<std::size_t>(lists.num_cols));
  EXPECT(lists.row_start.size() == static_cast<std::size_t>(lists.num_rows) + 1);
  EXPECT(lists.row_start.front() == 0);
  EXPECT(lists.row_start.back() == lists.row_cols.size());
  for (std::size_t r = 0; r + 1 < lists.row_start.size(); r++) {
    EXPECT(lists.row_start[r] <= lists.row_start[r + 1], static_cast<long long>(r));
  }
  for (const int col : lists.row_cols) EXPECT(col >= 0 && col < lists.num_cols, col);
}

void CheckLists(const InstanceLists& lists, const Expected& want) {
  EXPECT(lists.num_rows == want.rows, lists.num_rows, want.rows);
  EXPECT(lists.num_cols == want.cols, lists.num_cols, want.cols);
  EXPECT(lists.costs == want.costs);
  for (int r = 0; r < want.rows; r++) {
    const std::vector<int>& row = want.row_cols[static_cast<std::size_t>(r)];
    const std::size_t start = lists.row_start[static_cast<std::size_t>(r)];
    EXPECT(lists.row_start[static_cast<std::size_t>(r) + 1] - start == row.size(), r);
    for (std::size_t j = 0; j < row.size(); j++) {
      EXPECT(lists.row_cols[start + j] == row[j], r, static_cast<long long>(j));
    }
  }
}

// The instance the lists describe: each row's distinct columns, ascending.
std::vector<std::set<int>> Rows(const InstanceLists& lists) {
  std::vector<std::set<int>> rows;
  for (int r = 0; r < lists.num_rows; r++) {
    rows.emplace_back(lists.row_cols.begin() + static_cast<std::ptrdiff_t>(lists.row_start[r]),
                      lists.row_cols.begin() + static_cast<std::ptrdiff_t>(lists.row_start[r + 1]));
  }
  return rows;
}

// Two formats read the file alike: the same instance, whatever order and
// repeats each wrote its rows' columns in.
bool SameInstance(const InstanceLists& a, const InstanceLists& b) {
  return a.num_rows == b.num_rows && a.num_cols == b.num_cols && a.costs == b.costs &&
         Rows(a) == Rows(b);
}

bool SameLists(const InstanceLists& a, const InstanceLists& b) {
  return a.num_rows == b.num_rows && a.num_cols == b.num_cols && a.costs == b.costs &&
         a.row_start == b.row_start && a.row_cols == b.row_cols;
}

// The lines of `text` as the reader counts them: the line of its last
// byte, 1 when it has none.
long long LinesOf(const std::string& text) {
  const long long new_lines = std::count(text.begin(), text.end(), '\n');
  if (text.empty()) return 1;
  return text.back() == '\n' ? new_lines : new_lines + 1;
}

// The parse in `format` of `values`, which a bad token cut short unless
// `clean_end`.
Expected ParseIn(Format format, const std::vector<int>& values, bool clean_end) {
  switch (format) {
    case Format::kRow:
      return independent::ParseRow(values, clean_end);
    case Format::kRail:
      return independent::ParseRail(values, clean_end);
    default:
      return independent::ParseSteiner(values, clean_end);
  }
}

void WriteInstance(const uint8_t* data, std::size_t size) {
  if (ftruncate(instance_fd, 0) != 0) Fail("cannot empty the instance file");
  for (std::size_t at = 0; at < size;) {
    const ssize_t put = pwrite(instance_fd, data + at, size - at, static_cast<off_t>(at));
    if (put <= 0) Fail("cannot write the instance file");
    at += static_cast<std::size_t>(put);
  }
}

// What kAuto should do with a file whose numbers the independent parse
// read: read it in `format`, or refuse it with `kind` (kMalformed: saying
// `format`'s fault).
struct AutoOutcome {
  bool read = false;
  Format format = Format::kRow;
  FileFaultKind kind = FileFaultKind::kMalformed;
};

// The rules of kAuto, from what each format's parse found (`parses` in
// kFormats' order) and the layout of its records: a cut row file is said as
// such unless the layout is plainly another format's; one format that fits
// is taken; several that read alike give the first; else the one whose
// layout fits alone, else row; no format: row's fault unless the layout is
// plainly another's (the furthest of such).
AutoOutcome ExpectedAuto(const std::vector<Expected>& parses, const std::vector<Layout>& layouts,
                         const std::vector<Outcome>& named, bool clean_end) {
  const auto plainly = [&](std::size_t f) {
    return layouts[f] == Layout::kFits && layouts[0] != Layout::kFits;
  };
  std::vector<std::size_t> fitting;
  for (std::size_t f = 0; f < parses.size(); f++) {
    if (named[f].read) fitting.push_back(f);
  }
  AutoOutcome outcome;
  if (fitting.empty()) {
    std::size_t shown = 0;
    for (std::size_t f = 1; f < parses.size(); f++) {
      if (plainly(f) && (shown == 0 || parses[f].fault_at > parses[shown].fault_at)) shown = f;
    }
    outcome.format = kFormats[shown];
    return outcome;
  }
  const bool cut_row = !named[0].read && clean_end && parses[0].ran_out;
  bool plainly_fitting = false;
  for (const std::size_t f : fitting) plainly_fitting = plainly_fitting || plainly(f);
  if (cut_row && !plainly_fitting) return outcome;
  outcome.read = true;
  bool alike = true;
  for (const std::size_t f : fitting) {
    alike = alike && SameInstance(named[f].lists, named[fitting[0]].lists);
  }
  if (fitting.size() == 1 || alike) {
    outcome.format = kFormats[fitting[0]];
    return outcome;
  }
  std::vector<std::size_t> laid_out;
  for (const std::size_t f : fitting) {
    if (layouts[f] == Layout::kFits) laid_out.push_back(f);
  }
  if (laid_out.size() == 1) {
    outcome.format = kFormats[laid_out[0]];
  } else if (fitting[0] == 0) {
    outcome.format = Format::kRow;
  } else {
    outcome.read = false;
    outcome.kind = FileFaultKind::kAmbiguous;
  }
  return outcome;
}

void CheckAuto(const Outcome& automatic, const AutoOutcome& want,
               const std::vector<Outcome>& named, long long lines) {
  EXPECT(automatic.read == want.read, automatic.read, static_cast<long long>(want.format));
  if (want.read) {
    EXPECT(automatic.lists.format == want.format, static_cast<long long>(automatic.lists.format));
    const Outcome& same = named[static_cast<std::size_t>(want.format) - 1];
    EXPECT(SameLists(automatic.lists, same.lists));
    return;
  }
  CheckFault(automatic, lines);
  EXPECT(automatic.kind == want.kind, static_cast<long long>(automatic.kind));
  if (want.kind == FileFaultKind::kMalformed) {
    const std::string note = std::string("(read as ") + covsolve::internal::FileFormatName(want.format);
    EXPECT(automatic.what.find(note) != std::string::npos, static_cast<long long>(want.format));
  }
}

// Gzip data unpacking to more than kMaxText: kAuto is held to what the
// named formats found, as far as they tell.
void CheckAutoAgainstNamed(const Outcome& automatic, const std::vector<Format>& fitting,
                           const std::vector<Outcome>& named, long long lines) {
  if (automatic.read) {
    const Format format = automatic.lists.format;
    EXPECT(std::find(fitting.begin(), fitting.end(), format) != fitting.end());
    EXPECT(SameLists(automatic.lists, named[static_cast<std::size_t>(format) - 1].lists));
    return;
  }
  CheckFault(automatic, lines);
  if (fitting.size() > 1) return;  // refused as a cut row file, or kAmbiguous
  EXPECT(automatic.kind == FileFaultKind::kMalformed, static_cast<long long>(automatic.kind));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The file lives in memory: rewriting a disk file for every input would
  // cost more than reading it.
  instance_fd = memfd_create("instance", 0);
  if (instance_fd < 0) Fail("cannot make the scratch file");
  instance_path = "/proc/self/fd/" + std::to_string(instance_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteInstance(data, size);
  const independent::Content content = independent::ContentOf(data, size, kMaxText);
  std::vector<int> values;
  std::vector<bool> first_on_line;
  const bool tokens_valid =
      content.known && independent::Tokenize(content.bytes, &values, &first_on_line);
  // Lines are known for text that this parse follows; otherwise any line
  // up to what a read of the largest input could reach is let through.
  const long long lines = content.known ? LinesOf(content.bytes) : (1LL << 40);

  std::vector<Format> fitting;
  std::vector<Outcome> named;
  std::vector<Expected> parses;
  std::vector<Layout> layouts;
  for (const Format format : kFormats) {
    Outcome outcome = Read(format);
    const Expected want = ParseIn(format, values, tokens_valid);
    if (content.known) {
      EXPECT(outcome.read == want.valid, static_cast<long long>(format),
             outcome.read);
      if (outcome.read) CheckLists(outcome.lists, want);
    }
    if (content.refused) EXPECT(!outcome.read, static_cast<long long>(format));
    if (outcome.read) {
      CheckShape(outcome.lists);
      EXPECT(outcome.lists.format == format);
      fitting.push_back(format);
    } else {
      EXPECT(outcome.kind == FileFaultKind::kMalformed, static_cast<long long>(outcome.kind));
      CheckFault(outcome, lines);
    }
    named.push_back(std::move(outcome));
    layouts.push_back(independent::LayoutOf(want, first_on_line));
    parses.push_back(want);
  }

  const Outcome automatic = Read(Format::kAuto);
  if (content.known) {
    CheckAuto(automatic, ExpectedAuto(parses, layouts, named, tokens_valid), named, lines);
  } else if (content.refused) {
    EXPECT(!automatic.read);
    CheckFault(automatic, lines);
    EXPECT(automatic.kind == FileFaultKind::kMalformed, static_cast<long long>(automatic.kind));
  } else {
    CheckAutoAgainstNamed(automatic, fitting, named, lines);
  }
  return 0;
}
