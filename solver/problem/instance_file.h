#pragma once

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "covsolve/types.h"
#include "problem/stop_token.h"

// Instance files, in the formats that set-covering instances are published
// in, plain or compressed with gzip (told by the file's first bytes, never
// by its name):
//  - row:     "m n", the n column costs, then for each row the number k of
//             columns that cover it and those k columns (1 ... n);
//  - rail:    "m n", then for each column its cost, the number k of rows it
//             covers and those k rows (1 ... m);
//  - steiner: "n m" (columns first), then m rows of three columns each
//             (1 ... n); every column costs 1.
// Every value is a whole decimal number that fits an int, separated by
// white space; in a named format the line layout carries no meaning. A file
// is read whole or not at all, and only as far as its first fault (one
// number past its end when it has none). A count of the header that no list
// bounds (a rail file's rows, a Steiner file's columns) is up to 2^20, or no
// more than the number of values in the file, so a tiny file cannot claim
// gigabytes; the lists bound every other count.

namespace covsolve::internal {

// The format's name as the command line and the messages spell it: "auto",
// "row", "rail", "steiner".
const char* FileFormatName(Format format);

// The format named `name`; false when no format has that name.
bool ParseFileFormat(const std::string& name, Format* format);

enum class FileFaultKind {
  kCannotOpen,  // the file cannot be opened: system_error says why (ENOENT
                // for a missing file, EISDIR for a folder, ...)
  kReadError,   // a read failed: system_error says why
  kMalformed,   // the bytes break the format (a damaged gzip stream too)
  kAmbiguous,   // kAuto: more than one format fits; the text names them
  kStopped,     // the read was stopped by the caller's flag
};

// A fault of an instance file, said where it is found. what() is the whole
// message: "PATH: line L: TEXT", or "PATH: TEXT" when no line applies (the
// file cannot be opened, the read was stopped, or several formats fit). L is
// the line where the offending token starts; for a value that is missing
// because the file ends early, the file's last line; for damaged gzip data,
// or bytes after it that are not gzip data, the line reached. TEXT names the
// value and the fault, e.g. "the cost of column 3 is not a decimal integer:
// \"2.5\"", and quotes bytes of the file only through QuoteBytes
// (problem/quoted_text.h), so no raw byte reaches a terminal. PATH is the
// path as given, except for one that holds a NUL byte (which no file can
// have, and which would end the message early): that one is refused as
// kCannotOpen (system_error EINVAL) and shown as the command line shows
// names, in double quotes with \x00 for the NUL.
class FileFault : public std::runtime_error {
 public:
  FileFault(FileFaultKind kind, std::string path, long long line, std::string text,
            int system_error = 0);
  FileFaultKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  long long line() const { return line_; }  // 1-based; 0 when none applies
  const std::string& text() const { return text_; }
  int system_error() const { return system_error_; }  // an errno value, or 0

 private:
  FileFaultKind kind_;
  std::string path_;
  long long line_;
  std::string text_;
  int system_error_;
};

// An instance as its file lists it, turned into rows whatever the format:
// the costs as written, and each row's columns as listed (0-based, each
// below num_cols, repeats kept; a rail file's rows list their columns
// ascending).
struct InstanceLists {
  int num_rows = 0;
  int num_cols = 0;
  std::vector<int> costs;              // num_cols of them
  std::vector<std::size_t> row_start;  // num_rows + 1 entries, row_start[0] = 0
  std::vector<int> row_cols;           // row r: row_cols[row_start[r] .. row_start[r + 1])
  Format format = Format::kRow;  // the format the file was read in
  // How the format was told, for a log line, e.g. "the file fits the row
  // format alone" (kAuto) or "the row format was named".
  std::string detection;
};

struct ReadControl {
  // Asked while the file is read; once it holds, the read ends with a
  // kStopped fault. Null: never.
  StopToken* stop = nullptr;
};

// Reads the file at `path` in `format`. With kAuto each format is parsed
// in turn, and the file is read no further than the furthest of them
// needs. One that fits alone is taken; several are told apart by the
// line layout (each record of a format's published files starts a line),
// the row format taken when the layout does not single one out. A file
// that reads as a row file cut short gets the row format's fault, even
// when another format reads it, unless its layout is plainly the other
// format's; when no format fits, the fault is the row format's unless the
// layout is plainly another's. Several formats that read it differently
// with nothing to tell them apart: kAmbiguous, naming them. Throws
// FileFault for every fault of the file, std::bad_alloc when its lists
// cannot be held. Memory is taken only as the file's values arrive, so a
// header that announces more than the file holds costs nothing. Safe to
// call from several threads at once.
InstanceLists ReadInstanceFile(const std::string& path, Format format,
                               const ReadControl& control = {});

}  // namespace covsolve::internal
