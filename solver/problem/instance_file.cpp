#include "problem/instance_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#include "problem/system_calls.h"
#include "problem/token_reader.h"

// The file's numbers (problem/token_reader.h) are parsed in a format as
// they are read: checked without building anything, reading no further than
// the first fault, and built into rows only once they fit. With kAuto the
// formats are parsed one after the other over the numbers read so far, each
// reading on as it needs, so the reading stops where no format can take
// another number; the line layout then helps to choose (DetectFormat).

namespace covsolve::internal {

namespace {

constexpr Format kFormats[] = {Format::kRow, Format::kRail, Format::kSteiner};

std::string FaultMessage(const std::string& path, long long line, const std::string& text) {
  if (line == 0) return path + ": " + text;
  return path + ": line " + std::to_string(line) + ": " + text;
}

// A path as the command line shows a file's name: itself when it is
// printable ASCII without a backslash or a double quote, else in double
// quotes with \xNN for each byte outside blank ... tilde, \\ and \".
std::string ShownPath(const std::string& path) {
  const auto plain = [](unsigned char byte) {
    return byte >= ' ' && byte <= '~' && byte != '\\' && byte != '"';
  };
  if (std::all_of(path.begin(), path.end(), plain)) return path;
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (const unsigned char byte : path) {
    if (plain(byte)) {
      shown += static_cast<char>(byte);
    } else if (byte == '\\' || byte == '"') {
      shown += '\\';
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown + "\"";
}

FileFault CannotOpen(const std::string& path, int error) {
  return FileFault(FileFaultKind::kCannotOpen, path, 0,
                   "the file cannot be opened: " + SystemText(error), error);
}

// How long a wait for a FIFO's writer lasts between looks at the stop flag.
constexpr int kWriterWaitMilliseconds = 100;

// Waits until the FIFO open on `fd` has a writer (data to read, or a
// writer come and gone), looking at the stop flag now and then: a FIFO that
// no one writes to is waited for as a plain open() would, but the caller
// can still stop the wait.
void AwaitWriter(const std::string& path, int fd, StopToken* stop) {
  for (;;) {
    if (stop != nullptr && stop->Stopped()) {
      close(fd);
      throw FileFault(FileFaultKind::kStopped, path, 0, "the read was stopped");
    }
    struct pollfd wait = {fd, POLLIN, 0};
    const int ready = poll(&wait, 1, kWriterWaitMilliseconds);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      close(fd);
      throw FileFault(FileFaultKind::kReadError, path, 0,
                      "the file cannot be read: " + SystemText(error), error);
    }
  }
}

// Opens the file for reading. O_NONBLOCK keeps open() from waiting for the
// writer of a FIFO, which is waited for here instead, where the stop flag
// is seen; it is cleared then, so reads wait for data as usual. open()
// takes a folder and only the first read fails, so a folder is caught
// here, as the open failure that it is.
int OpenForReading(const std::string& path, StopToken* stop) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw CannotOpen(path, errno);
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) AwaitWriter(path, fd, stop);
  int error = 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  }
  if (error == 0) return fd;
  close(fd);
  throw CannotOpen(path, error);
}

// The values that fault messages name.
enum class Value {
  kRows,              // "the number of rows"
  kColumns,           // "the number of columns"
  kCostOfColumn,      // "the cost of column C"
  kColumnCountOfRow,  // "the column count of row R"
  kColumnOfRow,       // "column J of row R"
  kRowCountOfColumn,  // "the row count of column C"
  kRowOfColumn,       // "row J of column C"
};

// A value of the file as a fault message names it, numbered from 1 as the
// file counts. In a list, `position` is the place in the list and `owner`
// the row or column that the list belongs to.
struct ValueName {
  Value value;
  int position;
  int owner;
};

std::string Describe(const ValueName& name) {
  const std::string position = std::to_string(name.position);
  const std::string owner = std::to_string(name.owner);
  switch (name.value) {
    case Value::kRows:
      return "the number of rows";
    case Value::kColumns:
      return "the number of columns";
    case Value::kCostOfColumn:
      return "the cost of column " + position;
    case Value::kColumnCountOfRow:
      return "the column count of row " + position;
    case Value::kColumnOfRow:
      return "column " + position + " of row " + owner;
    case Value::kRowCountOfColumn:
      return "the row count of column " + position;
    case Value::kRowOfColumn:
      return "row " + position + " of column " + owner;
  }
  return "a value";
}

enum class ParseFaultKind {
  kNone,
  kRunsOut,       // the value wanted is past the file's last number
  kNegative,      // a count below 0
  kOutside,       // an index outside 1 ... limit
  kBeyondValues,  // a count in the header beyond the file's numbers
  kTrailing,      // numbers, or a bad token, after the last value
};

// The first fault that the parse of a format meets.
struct ParseFault {
  ParseFaultKind kind = ParseFaultKind::kNone;
  std::size_t at = 0;  // the number where it is found: tokens.size() when they ran out
  ValueName name = {Value::kRows, 0, 0};
  int value = 0;
  int limit = 0;  // kOutside: the largest index allowed
};

// A count of the header that no list bounds (a rail file's rows, a Steiner
// file's columns) sizes the lists built from it. Up to this it is taken
// whatever the file holds (a few MB at most); beyond it, it may not exceed
// the number of values in the file, so that a tiny file cannot claim
// gigabytes by announcing 2^31 rows.
constexpr int kUnboundedCountFreely = 1 << 20;

// The place of the number right after the header ("m n"): every format
// starts its first record there, and its published files alike start a
// line there, so a record there tells the formats apart no more than the
// header does.
constexpr std::size_t kFirstRecordAt = 2;

// What the records that a parse read (a row of the row and Steiner formats,
// a column of the rail format) say of the file's lines, which the published
// files of each format lay out alike: each record starts a line.
enum class Layout {
  kUnknown,  // no record past the first was read
  kFits,     // each of them starts a line
  kBreaks,   // one of them starts within a line
};

// A parse in progress over numbers that it reads on as it needs them.
struct Cursor {
  FileTokens& tokens;
  std::size_t next = 0;
  ParseFault fault;
  long long records = 0;  // records noted (past the first)
  bool record_within_line = false;
};

bool Fail(Cursor* cursor, ParseFaultKind kind, std::size_t at, ValueName name, int value = 0,
          int limit = 0) {
  cursor->fault = {kind, at, name, value, limit};
  return false;
}

// Every value of a file passes through here: the common case, a number
// already at hand, is a comparison and a load.
inline bool Take(Cursor* cursor, ValueName name, int* value) {
  if (cursor->next >= cursor->tokens.size() && !cursor->tokens.Reach(cursor->next + 1)) {
    return Fail(cursor, ParseFaultKind::kRunsOut, cursor->next, name);
  }
  *value = cursor->tokens[cursor->next++];
  return true;
}

bool TakeCount(Cursor* cursor, ValueName name, int* count) {
  if (!Take(cursor, name, count)) return false;
  if (*count >= 0) return true;
  return Fail(cursor, ParseFaultKind::kNegative, cursor->next - 1, name, *count);
}

// Passes over `count` values of any content, the first named `first`; the
// fault, when they run out, names the first that is missing.
bool Skip(Cursor* cursor, int count, ValueName first) {
  if (cursor->tokens.Reach(cursor->next + static_cast<std::size_t>(count))) {
    cursor->next += static_cast<std::size_t>(count);
    return true;
  }
  const std::size_t left = cursor->tokens.size() - cursor->next;
  cursor->next = cursor->tokens.size();
  first.position += static_cast<int>(left);
  return Fail(cursor, ParseFaultKind::kRunsOut, cursor->next, first);
}

// A list of `count` indices, each 1 ... limit, the first named `first`.
bool TakeIndices(Cursor* cursor, int count, int limit, ValueName first) {
  for (int j = 0; j < count; j++) {
    const ValueName name = {first.value, first.position + j, first.owner};
    int index = 0;
    if (!Take(cursor, name, &index)) return false;
    if (index < 1 || index > limit) {
      return Fail(cursor, ParseFaultKind::kOutside, cursor->next - 1, name, index, limit);
    }
  }
  return true;
}

// A record starts at the next number: notes whether that number is the
// first on its line, when the file has it. Reads no further than the take
// that follows would.
void NoteRecord(Cursor* cursor) {
  const std::size_t at = cursor->next;
  if (at <= kFirstRecordAt || !cursor->tokens.Reach(at + 1)) return;
  cursor->records++;
  if (!cursor->tokens.StartsLine(at)) cursor->record_within_line = true;
}

// Checked once the parse has reached the file's end, when every value is
// in: see kUnboundedCountFreely. The count is the first value of the file.
bool WithinValues(Cursor* cursor, ValueName name, int count) {
  if (count <= kUnboundedCountFreely || static_cast<std::size_t>(count) <= cursor->tokens.size()) {
    return true;
  }
  return Fail(cursor, ParseFaultKind::kBeyondValues, 0, name, count);
}

// Nothing follows the last value: one more number is asked for, and the
// file must end cleanly instead.
bool NothingFollows(Cursor* cursor) {
  const bool more = cursor->tokens.Reach(cursor->next + 1);
  if (!more && cursor->tokens.ending.why == TokenEnd::kEndOfFile) return true;
  return Fail(cursor, ParseFaultKind::kTrailing, cursor->next, {Value::kRows, 0, 0});
}

// "m n", the n costs, then for each row its count k and its k columns.
bool ParseRowFormat(Cursor* cursor) {
  int rows = 0;
  int cols = 0;
  if (!TakeCount(cursor, {Value::kRows, 0, 0}, &rows)) return false;
  if (!TakeCount(cursor, {Value::kColumns, 0, 0}, &cols)) return false;
  if (!Skip(cursor, cols, {Value::kCostOfColumn, 1, 0})) return false;
  for (int r = 1; r <= rows; r++) {
    int count = 0;
    NoteRecord(cursor);
    if (!TakeCount(cursor, {Value::kColumnCountOfRow, r, 0}, &count)) return false;
    if (!TakeIndices(cursor, count, cols, {Value::kColumnOfRow, 1, r})) return false;
  }
  return NothingFollows(cursor);
}

// "m n", then for each column its cost, its count k and its k rows.
bool ParseRailFormat(Cursor* cursor) {
  int rows = 0;
  int cols = 0;
  if (!TakeCount(cursor, {Value::kRows, 0, 0}, &rows)) return false;
  if (!TakeCount(cursor, {Value::kColumns, 0, 0}, &cols)) return false;
  for (int c = 1; c <= cols; c++) {
    int count = 0;
    NoteRecord(cursor);
    if (!Skip(cursor, 1, {Value::kCostOfColumn, c, 0})) return false;
    if (!TakeCount(cursor, {Value::kRowCountOfColumn, c, 0}, &count)) return false;
    if (!TakeIndices(cursor, count, rows, {Value::kRowOfColumn, 1, c})) return false;
  }
  return NothingFollows(cursor) && WithinValues(cursor, {Value::kRows, 0, 0}, rows);
}

// "n m" (columns first), then m rows of three columns.
bool ParseSteinerFormat(Cursor* cursor) {
  constexpr int kColumnsInRow = 3;
  int cols = 0;
  int rows = 0;
  if (!TakeCount(cursor, {Value::kColumns, 0, 0}, &cols)) return false;
  if (!TakeCount(cursor, {Value::kRows, 0, 0}, &rows)) return false;
  for (int r = 1; r <= rows; r++) {
    NoteRecord(cursor);
    if (!TakeIndices(cursor, kColumnsInRow, cols, {Value::kColumnOfRow, 1, r})) return false;
  }
  return NothingFollows(cursor) && WithinValues(cursor, {Value::kColumns, 0, 0}, cols);
}

// How the numbers read in one format: its first fault (kind kNone when they
// fit it) and what its records say of the lines.
struct FormatRead {
  Format format = Format::kAuto;
  ParseFault fault;
  Layout layout = Layout::kUnknown;
  bool fits() const { return fault.kind == ParseFaultKind::kNone; }
};

// Parses the numbers in `format`, reading the file no further than its
// first fault, or than one number past its end.
FormatRead ReadInFormat(FileTokens& tokens, Format format) {
  Cursor cursor{tokens, 0, ParseFault{}, 0, false};
  switch (format) {
    case Format::kRow:
      ParseRowFormat(&cursor);
      break;
    case Format::kRail:
      ParseRailFormat(&cursor);
      break;
    case Format::kSteiner:
      ParseSteinerFormat(&cursor);
      break;
    case Format::kAuto:
      assert(false);
      break;
  }
  FormatRead read;
  read.format = format;
  read.fault = cursor.fault;
  if (cursor.records > 0) {
    read.layout = cursor.record_within_line ? Layout::kBreaks : Layout::kFits;
  }
  return read;
}

// The text of a fault found where the numbers ran out: the value is
// missing, or the token that ended the reading is named with the value it
// stands for.
std::string RunOutText(const FileTokens& tokens, const std::string& what, long long* line) {
  const TokenEnding& ending = tokens.ending;
  *line = ending.line;
  switch (ending.why) {
    case TokenEnd::kNotInteger:
      return what + " is not a decimal integer: \"" + ending.quote + "\"";
    case TokenEnd::kTooLarge:
      return what + " does not fit an int: \"" + ending.quote + "\"";
    case TokenEnd::kReadError:
      return what + " cannot be read: " + SystemText(ending.system_error);
    default:
      *line = tokens.last_line;
      return what + " is missing: the file ends early";
  }
}

// What follows the last value: a number, quoted as its decimal value, or
// the token that ended the reading.
std::string TrailingText(const FileTokens& tokens, std::size_t at, Format format,
                         long long* line) {
  const std::string what = format == Format::kRail ? "the last column" : "the last row";
  if (at < tokens.size()) {
    *line = tokens.LineOf(at);
    return "unexpected text after " + what + ": \"" + std::to_string(tokens[at]) + "\"";
  }
  *line = tokens.ending.line;
  if (tokens.ending.why == TokenEnd::kReadError) {
    return "the end of the file cannot be read: " + SystemText(tokens.ending.system_error);
  }
  return "unexpected text after " + what + ": \"" + tokens.ending.quote + "\"";
}

// The FileFault of `fault`, met in `format`; `note` goes after its text.
FileFault ParseFileFault(const std::string& path, const FileTokens& tokens, Format format,
                         const ParseFault& fault, const std::string& note) {
  assert(fault.kind != ParseFaultKind::kNone);
  const std::string what = Describe(fault.name);
  const std::string value = std::to_string(fault.value);
  long long line = fault.at < tokens.size() ? tokens.LineOf(fault.at) : tokens.last_line;
  std::string text;
  switch (fault.kind) {
    case ParseFaultKind::kRunsOut:
      text = RunOutText(tokens, what, &line);
      break;
    case ParseFaultKind::kNegative:
      text = what + " is negative: " + value;
      break;
    case ParseFaultKind::kOutside:
      text = what + " is " + value + ", outside 1 ... " + std::to_string(fault.limit);
      break;
    case ParseFaultKind::kBeyondValues:
      text = what + " is " + value + ", more than the " + std::to_string(tokens.size()) +
             " values that the file holds";
      break;
    case ParseFaultKind::kTrailing:
      text = TrailingText(tokens, fault.at, format, &line);
      break;
    case ParseFaultKind::kNone:
      break;
  }
  const bool read_error = tokens.ending.why == TokenEnd::kReadError && fault.at == tokens.size();
  if (read_error) {
    return FileFault(FileFaultKind::kReadError, path, line, text + note,
                     tokens.ending.system_error);
  }
  return FileFault(FileFaultKind::kMalformed, path, line, text + note);
}

// The faults that end a read whatever the format, once a parse meets them
// where its numbers run out: the caller's stop, and compressed data that
// cannot be trusted.
void ThrowIfNotReadWhole(const std::string& path, const FileTokens& tokens,
                         const ParseFault& fault) {
  if (fault.kind == ParseFaultKind::kNone || fault.at < tokens.size()) return;
  const TokenEnding& ending = tokens.ending;
  switch (ending.why) {
    case TokenEnd::kStopped:
      throw FileFault(FileFaultKind::kStopped, path, 0, "the read was stopped");
    case TokenEnd::kGzipDamaged:
      throw FileFault(FileFaultKind::kMalformed, path, ending.line,
                      "the gzip data is damaged: " + ending.detail);
    case TokenEnd::kGzipEndsEarly:
      throw FileFault(FileFaultKind::kMalformed, path, ending.line, "the gzip data ends early");
    case TokenEnd::kNotGzipAfterEnd:
      throw FileFault(FileFaultKind::kMalformed, path, ending.line,
                      "bytes that are not gzip data follow the compressed data");
    default:
      return;
  }
}

// "the row, rail and steiner formats", or "the rail format" for one.
std::string FormatList(const std::vector<Format>& formats) {
  std::string list = "the ";
  for (std::size_t i = 0; i < formats.size(); i++) {
    if (i > 0) list += i + 1 == formats.size() ? " and " : ", ";
    list += FileFormatName(formats[i]);
  }
  return list + (formats.size() == 1 ? " format" : " formats");
}

void BuildLists(const FileTokens& tokens, Format format, InstanceLists* lists);

// Each row's distinct columns, ascending: what the lists say of the
// instance, whatever order and repeats the format wrote them in.
std::vector<std::vector<int>> RowSets(const InstanceLists& lists) {
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(lists.num_rows));
  for (int r = 0; r < lists.num_rows; r++) {
    std::vector<int>& row = rows[r];
    row.assign(lists.row_cols.begin() + static_cast<std::ptrdiff_t>(lists.row_start[r]),
               lists.row_cols.begin() + static_cast<std::ptrdiff_t>(lists.row_start[r + 1]));
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
  }
  return rows;
}

// True when every format of `fitting` reads the same instance from the
// numbers (as "0 0" does, in every format): there is nothing to choose.
bool ReadAlike(const FileTokens& tokens, const std::vector<Format>& fitting) {
  InstanceLists first;
  BuildLists(tokens, fitting[0], &first);
  const std::vector<std::vector<int>> first_rows = RowSets(first);
  for (std::size_t i = 1; i < fitting.size(); i++) {
    InstanceLists other;
    BuildLists(tokens, fitting[i], &other);
    if (other.num_rows != first.num_rows || other.num_cols != first.num_cols ||
        other.costs != first.costs || RowSets(other) != first_rows) {
      return false;
    }
  }
  return true;
}

// The reads in kFormats' order, the row format's first.
using FormatReads = std::vector<FormatRead>;

// The file's lines are laid out as `other`'s published files lay them out,
// and not as the row format's: the layout plainly says `other`.
bool PlainlyLaidOutAs(const FormatRead& other, const FormatRead& row) {
  return other.layout == Layout::kFits && row.layout != Layout::kFits;
}

// The row format ran out of numbers at the file's end with every value
// before valid: a row file cut short reads so.
bool CutShort(const FormatRead& row, const FileTokens& tokens) {
  return row.fault.kind == ParseFaultKind::kRunsOut && tokens.ending.why == TokenEnd::kEndOfFile;
}

// The row format reads the file as a row file cut short, and no format that
// reads it whole has plainly its layout: a row file that lost its end is
// then far likelier than a file of another format that reads as one.
bool ReadsAsCutRowFile(const FormatReads& reads, const FileTokens& tokens) {
  const FormatRead& row = reads[0];
  if (row.fits() || !CutShort(row, tokens)) return false;
  for (const FormatRead& read : reads) {
    if (read.fits() && PlainlyLaidOutAs(read, row)) return false;
  }
  return true;
}

// No format reads the file: the row format's fault is said, the format
// the tool is made for, unless the lines are plainly laid out as another
// format's (a rail file cut short gets the rail format's fault); of
// several such, the one whose parse got furthest.
FileFault NoFormatFits(const std::string& path, const FileTokens& tokens,
                       const FormatReads& reads) {
  const FormatRead& row = reads[0];
  const FormatRead* shown = &row;
  for (const FormatRead& read : reads) {
    if (read.format == Format::kRow || !PlainlyLaidOutAs(read, row)) continue;
    if (shown == &row || read.fault.at > shown->fault.at) shown = &read;
  }
  const std::string name = FileFormatName(shown->format);
  const std::string why = shown == &row ? "its line layout is not another format's"
                                        : "its line layout is the " + name + " format's";
  const std::string note = " (read as " + name + ": no format reads the file, and " + why + ")";
  return ParseFileFault(path, tokens, shown->format, shown->fault, note);
}

// A file that reads as a row file cut short, which `fitting` (other
// formats) read whole: said as the row format's fault, with a note of the
// formats that would read it.
FileFault CutRowFile(const std::string& path, const FileTokens& tokens, const FormatRead& row,
                     const std::vector<Format>& fitting) {
  std::string named;
  for (std::size_t i = 0; i < fitting.size(); i++) {
    named += std::string(i == 0 ? "" : " or ") + FileFormatName(fitting[i]);
  }
  const std::string note = " (read as row: the file reads as a row file cut short, and the " +
                           named + " format would read it whole)";
  return ParseFileFault(path, tokens, Format::kRow, row.fault, note);
}

// Of several formats that read the file differently: the one whose layout
// the file has, when it has one format's alone; else the row format, when
// it is among them. Sets `why` to say which rule chose it; kAuto when
// none chose.
Format PickAmong(const FormatReads& reads, const std::vector<Format>& fitting,
                     std::string* why) {
  std::vector<Format> laid_out;
  bool row_fits = false;
  for (const FormatRead& read : reads) {
    if (!read.fits()) continue;
    row_fits = row_fits || read.format == Format::kRow;
    if (read.layout == Layout::kFits) laid_out.push_back(read.format);
  }
  const std::string fits = "the file fits " + FormatList(fitting);
  if (laid_out.size() == 1) {
    *why = fits + ", and its line layout is the " + FileFormatName(laid_out[0]) + " format's alone";
    return laid_out[0];
  }
  if (row_fits) {
    *why = fits + "; its line layout singles out none, so the row format is taken";
    return Format::kRow;
  }
  return Format::kAuto;
}

// The format of the file under kAuto. Each format is parsed in turn over
// the numbers read so far, reading on as it needs: row, rail, Steiner. One
// that fits alone is taken, unless the row format reads the file as a row
// file cut short and its layout is not plainly the other's (then the row
// fault is said: a damaged row file is never solved as another format).
// Several that read it alike leave nothing to choose; several that differ
// are told apart by PickAmong, or else kAmbiguous. None: NoFormatFits.
Format DetectFormat(const std::string& path, FileTokens& tokens, std::string* detection) {
  FormatReads reads;
  std::vector<Format> fitting;
  for (const Format format : kFormats) {
    reads.push_back(ReadInFormat(tokens, format));
    ThrowIfNotReadWhole(path, tokens, reads.back().fault);
    if (reads.back().fits()) fitting.push_back(format);
  }
  if (fitting.empty()) throw NoFormatFits(path, tokens, reads);
  if (ReadsAsCutRowFile(reads, tokens)) throw CutRowFile(path, tokens, reads[0], fitting);
  if (fitting.size() == 1) {
    *detection = "the file fits " + FormatList(fitting) + " alone";
    return fitting[0];
  }
  if (ReadAlike(tokens, fitting)) {
    *detection = "the file fits " + FormatList(fitting) + ", which read it alike";
    return fitting[0];
  }
  const Format picked = PickAmong(reads, fitting, detection);
  if (picked != Format::kAuto) return picked;
  throw FileFault(FileFaultKind::kAmbiguous, path, 0,
                  "the file fits " + FormatList(fitting) + " alike: name the format to read it in");
}

// The builds below take numbers that ReadInFormat has passed for their
// format, so they find every count and index in range, and every number of
// the file at hand.

void BuildRowLists(const FileTokens& tokens, InstanceLists* lists) {
  std::size_t next = 0;
  lists->num_rows = tokens[next++];
  lists->num_cols = tokens[next++];
  lists->costs.resize(static_cast<std::size_t>(lists->num_cols));
  for (int& cost : lists->costs) cost = tokens[next++];
  const std::size_t rows = static_cast<std::size_t>(lists->num_rows);
  lists->row_start.reserve(rows + 1);
  lists->row_start.push_back(0);
  lists->row_cols.reserve(tokens.size() - next - rows);
  for (std::size_t r = 0; r < rows; r++) {
    const int count = tokens[next++];
    for (int j = 0; j < count; j++) lists->row_cols.push_back(tokens[next++] - 1);
    lists->row_start.push_back(lists->row_cols.size());
  }
  assert(next == tokens.size());
}

// The columns are turned into rows in two passes over them: the first
// counts each row's entries, the second files each column into its rows.
// Walking the columns in order leaves every row's columns ascending.
void BuildRailLists(const FileTokens& tokens, InstanceLists* lists) {
  lists->num_rows = tokens[0];
  lists->num_cols = tokens[1];
  lists->costs.resize(static_cast<std::size_t>(lists->num_cols));
  std::vector<std::size_t>& start = lists->row_start;
  start.assign(static_cast<std::size_t>(lists->num_rows) + 1, 0);
  std::size_t next = 2;
  for (int& cost : lists->costs) {
    cost = tokens[next++];
    const int count = tokens[next++];
    for (int j = 0; j < count; j++) start[static_cast<std::size_t>(tokens[next++])]++;
  }
  // start[r] counted the entries of row r - 1; summed, it is where row r begins.
  for (std::size_t r = 1; r < start.size(); r++) start[r] += start[r - 1];
  lists->row_cols.resize(start.back());
  next = 2;
  for (int c = 0; c < lists->num_cols; c++) {
    next++;  // the cost
    const int count = tokens[next++];
    for (int j = 0; j < count; j++) {
      const std::size_t row = static_cast<std::size_t>(tokens[next++] - 1);
      lists->row_cols[start[row]++] = c;
    }
  }
  // Filing moved each start[r] to where row r ends, which is where row
  // r + 1 begins: one place down puts every start back.
  for (std::size_t r = start.size() - 1; r > 0; r--) start[r] = start[r - 1];
  start[0] = 0;
  assert(next == tokens.size());
}

void BuildSteinerLists(const FileTokens& tokens, InstanceLists* lists) {
  lists->num_cols = tokens[0];
  lists->num_rows = tokens[1];
  lists->costs.assign(static_cast<std::size_t>(lists->num_cols), 1);
  const std::size_t entries = tokens.size() - 2;
  lists->row_cols.resize(entries);
  for (std::size_t i = 0; i < entries; i++) lists->row_cols[i] = tokens[i + 2] - 1;
  lists->row_start.resize(static_cast<std::size_t>(lists->num_rows) + 1);
  for (std::size_t r = 0; r < lists->row_start.size(); r++) lists->row_start[r] = 3 * r;
}

void BuildLists(const FileTokens& tokens, Format format, InstanceLists* lists) {
  switch (format) {
    case Format::kRow:
      BuildRowLists(tokens, lists);
      break;
    case Format::kRail:
      BuildRailLists(tokens, lists);
      break;
    case Format::kSteiner:
      BuildSteinerLists(tokens, lists);
      break;
    case Format::kAuto:
      assert(false);
      break;
  }
  lists->format = format;
}

}  // namespace

const char* FileFormatName(Format format) {
  switch (format) {
    case Format::kAuto:
      return "auto";
    case Format::kRow:
      return "row";
    case Format::kRail:
      return "rail";
    case Format::kSteiner:
      return "steiner";
  }
  return "unknown";
}

bool ParseFileFormat(const std::string& name, Format* format) {
  for (const Format candidate :
       {Format::kAuto, Format::kRow, Format::kRail, Format::kSteiner}) {
    if (name == FileFormatName(candidate)) {
      *format = candidate;
      return true;
    }
  }
  return false;
}

FileFault::FileFault(FileFaultKind kind, std::string path, long long line, std::string text,
                     int system_error)
    : std::runtime_error(FaultMessage(path, line, text)),
      kind_(kind),
      path_(std::move(path)),
      line_(line),
      text_(std::move(text)),
      system_error_(system_error) {}

InstanceLists ReadInstanceFile(const std::string& path, Format format,
                               const ReadControl& control) {
  if (path.find('\0') != std::string::npos) {
    throw FileFault(FileFaultKind::kCannotOpen, ShownPath(path), 0,
                    "the file name holds a NUL byte", EINVAL);
  }
  InstanceLists lists;
  // The numbers live in this scope alone: they are freed before the lists
  // are handed back.
  {
    FileTokens tokens(OpenForReading(path, control.stop), control.stop);
    if (format == Format::kAuto) {
      format = DetectFormat(path, tokens, &lists.detection);
    } else {
      const ParseFault fault = ReadInFormat(tokens, format).fault;
      ThrowIfNotReadWhole(path, tokens, fault);
      if (fault.kind != ParseFaultKind::kNone) {
        throw ParseFileFault(path, tokens, format, fault, "");
      }
      lists.detection = std::string("the ") + FileFormatName(format) + " format was named";
    }
    BuildLists(tokens, format, &lists);
  }
  return lists;
}

}  // namespace covsolve::internal
