// libFuzzer target for the instance reader.
//
// Each input is written to a file and read in list form with
// ReadInstanceLists. The file is either
//  - read: the list form must hold exactly what a plain independent parse
//    of the same bytes finds (independent_parse.h, in the row format; gzip
//    data unpacked first), the costs as the file's integers; the problem
//    record built from it must agree too, with every derived structure and
//    working list consistent; the record is then bounded for a few
//    subgradient iterations from a fresh root, and the root, the record and
//    the lists are released;
//  - or rejected: the list form must be left empty and exactly one fault
//    line, "\n<path>: <fault>\n", of printable ASCII must have been printed,
//    whatever bytes the file holds.
// Gzip data that is damaged, stops within a member, or has bytes after a
// member that start no other must be rejected; gzip data that unpacks to
// more than an input's cap is only checked for one of the two outcomes
// above, without the comparison and without the record, whose dense matrix
// could be far larger than any plain input can announce.
// A crash, a sanitizer report, a leak, a hang or a disagreement (abort) is a
// finding.
//
// Standard output goes to a scratch file, which is checked after each read
// and then emptied, so the run stays quiet and fast; standard input is at
// end of file, so a key read never blocks.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classic/instance_lists.h"
#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "classic/record_build.h"
#include "classic/search_node.h"
#include "classic/subgradient.h"
#include "independent_parse.h"

namespace {

// Iterations of the bounding run that follows a successful read.
constexpr int kBoundingIterations = 8;
constexpr float kBoundingAlpha = 2.0f;

int instance_fd = -1;       // the file each input is written to
std::string instance_path;  // its name, which the reader opens anew

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "\ninstance_reader_fuzz: %s (%lld, %lld)\n", what, a, b);
  std::fflush(stderr);
  std::abort();
}

#define EXPECT(condition, ...) \
  do {                         \
    if (!(condition)) Fail(#condition, ##__VA_ARGS__); \
  } while (0)

using independent::Expected;

// Inputs are capped at this size (fuzz/run), and so is the text that gzip
// data may unpack to before the bounding gets to see it.
constexpr std::size_t kMaxText = 4096;

// The row format's reading of `text`; not valid when a token is not an int.
Expected ParseIndependently(const std::string& text) {
  std::vector<int> values;
  if (!independent::Tokenize(text, &values)) return Expected{};
  return independent::ParseRow(values);
}

// The loaded record holds exactly the parsed instance, with the dense
// matrix, the column lists and the working part built from it.
void CheckLoadedRecord(const Expected& want) {
  EXPECT(GS.NumRow == want.rows, GS.NumRow, want.rows);
  EXPECT(GS.NumCol == want.cols, GS.NumCol, want.cols);
  const int rows = GS.NumRow;
  const int cols = GS.NumCol;
  for (int c = 0; c < cols; c++) {
    EXPECT(GS.Cost[c] == static_cast<float>(want.costs[c]), c);
  }
  std::vector<int> ones_in_col(cols, 0);
  for (int r = 0; r < rows; r++) {
    const std::vector<int>& row = want.row_cols[r];
    EXPECT(GS.RowNumOnes[r] == static_cast<int>(row.size()), r, GS.RowNumOnes[r]);
    std::vector<char> listed(cols, 0);
    for (std::size_t j = 0; j < row.size(); j++) {
      EXPECT(GS.RowCols[r][j] == row[j], r, static_cast<long long>(j));
      listed[row[j]] = 1;
    }
    for (int c = 0; c < cols; c++) {
      EXPECT(GS.Matrix[r][c] == listed[c], r, c);
      ones_in_col[c] += listed[c];
    }
    EXPECT(GS.RowIds[r] == r, r);
    EXPECT(GS.ActiveRows[r] == r, r);
  }
  for (int c = 0; c < cols; c++) {
    EXPECT(GS.ColNumOnes[c] == ones_in_col[c], c, GS.ColNumOnes[c]);
    for (int j = 0; j < GS.ColNumOnes[c]; j++) {
      const int row = GS.ColRows[c][j];
      EXPECT(row >= 0 && row < rows, c, row);
      EXPECT(GS.Matrix[row][c] == 1, c, row);
      if (j > 0) EXPECT(GS.ColRows[c][j - 1] < row, c, j);
    }
    EXPECT(GS.ColIds[c] == c, c);
    EXPECT(GS.ActiveCols[c] == c, c);
    EXPECT(GS.IsFixed[c] == 0 && GS.FixedTo[c] == 0, c);
  }
  EXPECT(GS.NumActiveRows == rows && GS.NumActiveCols == cols);
  EXPECT(GS.NumPosCols == 0 && GS.NumLagrCols == 0 && GS.NumSolCols == 0);
  EXPECT(GS.RedCostDim == cols && GS.SubGradDim == rows);
  EXPECT(GS.PenaltyDim == rows && GS.RowFixedCoveredDim == rows);
}

// The list form holds the file's integers and rows as listed.
void CheckLists(const TInstanceLists& instance, const Expected& want) {
  EXPECT(instance.NumRow == want.rows, instance.NumRow, want.rows);
  EXPECT(instance.NumCol == want.cols, instance.NumCol, want.cols);
  for (int c = 0; c < want.cols; c++) EXPECT(instance.Cost[c] == want.costs[c], c);
  EXPECT(instance.RowStart[0] == 0);
  for (int r = 0; r < want.rows; r++) {
    const std::vector<int>& row = want.row_cols[r];
    EXPECT(RowLength(instance, r) == row.size(), r);
    for (std::size_t j = 0; j < row.size(); j++) {
      EXPECT(instance.RowColumn[instance.RowStart[r] + j] == row[j], r, static_cast<long long>(j));
    }
  }
}

void CheckEmptyLists(const TInstanceLists& instance) {
  EXPECT(instance.Cost == nullptr && instance.RowStart == nullptr && instance.RowColumn == nullptr);
  EXPECT(instance.NumRow == 0 && instance.NumCol == 0);
}

// What the reader printed since the console was last emptied.
std::string TakeConsole() {
  std::fflush(stdout);
  const int fd = fileno(stdout);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  for (off_t at = 0; (got = pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (ftruncate(fd, 0) != 0) Fail("cannot empty the console file");
  std::rewind(stdout);
  return text;
}

// One fault line: "\n<path>: <fault>\n", the fault on a single line, and
// every byte of it printable ASCII: whatever the file holds is quoted.
void CheckFaultLine(const std::string& console) {
  const std::string head = "\n" + instance_path + ": ";
  EXPECT(console.size() > head.size() + 1, static_cast<long long>(console.size()));
  EXPECT(console.compare(0, head.size(), head) == 0);
  EXPECT(console.back() == '\n');
  EXPECT(console.find('\n', head.size()) == console.size() - 1);
  for (std::size_t i = 1; i + 1 < console.size(); i++) {
    const unsigned char byte = static_cast<unsigned char>(console[i]);
    EXPECT(byte >= 0x20 && byte <= 0x7E, static_cast<long long>(i), byte);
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (std::freopen("/dev/null", "r", stdin) == nullptr) Fail("cannot reopen stdin");
  // Both scratch files live in memory: rewriting a disk file for every
  // input would cost more than reading it.
  instance_fd = memfd_create("instance", 0);
  const int console_fd = memfd_create("console", 0);
  if (instance_fd < 0 || console_fd < 0) Fail("cannot make the scratch files");
  instance_path = "/proc/self/fd/" + std::to_string(instance_fd);
  std::fflush(stdout);
  if (dup2(console_fd, STDOUT_FILENO) < 0) Fail("cannot redirect stdout");
  close(console_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteInstance(data, size);
  const independent::Content content = independent::ContentOf(data, size, kMaxText);

  TInstanceLists instance = {};
  const int read = ReadInstanceLists(instance_path.c_str(), &instance);
  std::string console = TakeConsole();

  if (!content.known) {
    if (content.refused) EXPECT(read == 0, read);
    if (read == 0) {
      CheckEmptyLists(instance);
      CheckFaultLine(console);
    } else {
      EXPECT(console.empty(), static_cast<long long>(console.size()));
      FreeInstanceLists(&instance);
    }
    return 0;
  }
  const Expected want = ParseIndependently(content.bytes);
  if (read == 0) {
    EXPECT(!want.valid);
    CheckEmptyLists(instance);
    CheckFaultLine(console);
    return 0;
  }
  EXPECT(read == 1, read);
  EXPECT(want.valid);
  EXPECT(console.empty(), static_cast<long long>(console.size()));
  CheckLists(instance, want);

  TGlobalS record = {};
  const int built = BuildProblemRecord(instance_path.c_str(), instance, &record);
  FreeInstanceLists(&instance);
  console = TakeConsole();
  EXPECT(built == 1, built);
  EXPECT(console.empty(), static_cast<long long>(console.size()));
  GS = record;
  CheckLoadedRecord(want);

  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  int is_optimal_reached = 0;
  root->LowerBound = SubGradientLoop(root, kBoundingIterations, kBoundingAlpha, &is_optimal_reached);
  DeleteNode(&root);
  DeleteGS();
  GS = TGlobalS{};
  TakeConsole();
  return 0;
}
