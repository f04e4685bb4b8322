// covsolve: exact weighted set covering.
//
// Choose columns of least total cost so that every row of a 0/1 matrix is
// covered. Solve() proves its cover optimal by branch and bound with
// Lagrangian bounds, or stops at a limit with the best cover and a proven
// lower bound.
//
//   covsolve::Instance instance = covsolve::ReadInstance("scp41.txt");
//   covsolve::Result result = covsolve::Solve(instance);
//   // result.status == covsolve::Status::kOptimal, result.cost == 429
//
// The plain types (Format, Status, Options, Result, Progress) are in
// covsolve/types.h, which this header includes; the link of a search
// spread over processes (HelperLink, SearchHelper) in covsolve/distributed.h.
//
// Ownership and threads: every type here owns what it holds (plain
// containers; nothing to free). An Instance is immutable and cheap to copy
// (copies share its data). The library keeps no global state, prints
// nothing and never exits: any function may run on several threads at
// once, on the same Instance or on different ones. Faults of input or I/O
// throw covsolve::Error; memory that cannot be had throws std::bad_alloc.
#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "covsolve/types.h"

namespace covsolve {

// "auto", "row", "rail", "steiner".
const char* FormatName(Format format);
// The format named `name`; throws Error for a name that is none of them.
Format ParseFormat(const std::string& name);

// "optimal", "no cover", "time limit", "node limit", "interrupted",
// "out of memory".
const char* StatusName(Status status);

// A fault of the input or of I/O. what() is the whole message: the file
// (when there is one), the line (when one applies) and the fault, e.g.
// "scp41.txt: line 3: the cost of column 7 is not a decimal integer: \"x\"".
// Bytes of a file are quoted (\xNN), never echoed.
class Error : public std::runtime_error {
 public:
  Error(std::string file, long long line, std::string fault, int system_error = 0);
  const std::string& file() const { return file_; }  // "" when no file is involved
  long long line() const { return line_; }           // 1-based; 0 when none applies
  const std::string& fault() const { return fault_; }
  int system_error() const { return system_error_; }  // the errno of an I/O fault, or 0

 private:
  std::string file_;
  long long line_;
  std::string fault_;
  int system_error_;
};

namespace detail {
struct InstanceData;
struct InstanceAccess;
}  // namespace detail

// A set-covering instance: a whole-number cost per column (of any sign)
// and which rows each column covers. Rows and columns are numbered from 0.
class Instance {
 public:
  // From each row's columns. Throws Error for a column outside
  // 0 .. costs.size() - 1, or for costs outside the exact range (their
  // magnitudes must add up to at most 2^53). Repeats within a row count once.
  static Instance FromRows(std::vector<long long> costs, std::vector<std::vector<int>> rows);
  // From each column's rows; `columns` has one list per cost. Throws Error
  // for a negative `num_rows`, a row outside 0 .. num_rows - 1, a count of
  // lists other than the count of costs, or costs outside the exact range.
  static Instance FromColumns(std::vector<long long> costs, std::vector<std::vector<int>> columns,
                              int num_rows);

  int num_rows() const;
  int num_columns() const;
  long long num_nonzeros() const;     // distinct (row, column) pairs
  long long cost(int column) const;   // 0 <= column < num_columns()
  const std::vector<long long>& costs() const;  // all of them, by column
  std::vector<int> rows_of(int column) const;  // ascending


 private:
  friend struct detail::InstanceAccess;
  explicit Instance(std::shared_ptr<const detail::InstanceData> data);
  std::shared_ptr<const detail::InstanceData> data_;
};

// Reads an instance file. Throws Error naming the file, the line and the
// fault for a file that cannot be opened or read or that breaks its
// format; with Format::kAuto, also when the content fits several formats
// (the message names them: say which with `format`).
Instance ReadInstance(const std::string& path, Format format = Format::kAuto);

// Which format ReadInstance took for a file read with kAuto, and why (for
// a log line). Throws as ReadInstance does.
struct ReadReport {
  Format format;
  std::string detection;  // e.g. "the file fits the rail format alone"
};
Instance ReadInstance(const std::string& path, Format format, ReadReport* report,
                      const std::atomic<bool>* stop = nullptr);

// Solves `instance` to optimality, or until a limit or the stop flag ends
// the search (the limits count from this call). The cover returned has
// passed CheckCover and the bound is at most its cost (equal with
// kOptimal). Throws Error only for a bad Options::start, threads or
// resume file, std::bad_alloc when not even the search can begin, and
// whatever a callback throws (the search ends at once).
Result Solve(const Instance& instance, const Options& options = {});

// True when `columns` (any order, no repeats) are columns of `instance`
// that cover every row; then *cost (when not null) is their cost, added
// up exactly. Otherwise *fault (when not null) says what is wrong, e.g.
// "row 12 is covered by no column of the cover".
bool CheckCover(const Instance& instance, const std::vector<int>& columns, long long* cost,
                std::string* fault = nullptr);

// The .sol format: the cost on the first line, then the columns numbered
// from 1, ascending (they are sorted here), separated by single blanks,
// each line ended. The file
// is written aside, synced and renamed over `path`: a reader sees the old
// file or the whole new one. Throws Error (and leaves `path` as it was)
// when it cannot be written, and before writing anything for a `path`
// holding a NUL byte or a column outside 0 .. INT_MAX - 1 (whose number
// from 1 would not be an int).
void WriteSolution(const std::string& path, long long cost, const std::vector<int>& columns);

// A cover as the .sol format holds it, columns from 0.
struct Solution {
  long long cost = 0;
  std::vector<int> columns;
};
// Reads a .sol file (any cost of long long; what WriteSolution writes);
// throws Error naming the file, the line and the fault, or the path's
// fault when it holds a NUL byte.
Solution ReadSolution(const std::string& path);

}  // namespace covsolve
