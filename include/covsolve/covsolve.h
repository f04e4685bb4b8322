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
// Ownership and threads: every type here owns what it holds (plain
// containers; nothing to free). An Instance is immutable and cheap to copy
// (copies share its data). The library keeps no global state, prints
// nothing and never exits: any function may run on several threads at
// once, on the same Instance or on different ones. Faults of input or I/O
// throw covsolve::Error; memory that cannot be had throws std::bad_alloc.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace covsolve {

// Instance file formats (ReadInstance). Any of them may be compressed
// with gzip, which is told by the file's first bytes.
enum class Format {
  kAuto,     // tell the format from the content: the one that fits it alone
  kRow,      // "m n", the n costs, then per row: k and its k columns (1-based)
  kRail,     // "m n", then per column: its cost, k and its k rows (1-based)
  kSteiner,  // "n m" (columns first), then m rows of three columns; costs all 1
};

// "auto", "row", "rail", "steiner".
const char* FormatName(Format format);
// The format named `name`; throws Error for a name that is none of them.
Format ParseFormat(const std::string& name);

enum class Status {
  kOptimal,      // the cover is optimal
  kNoCover,      // a row has no column: the instance has no cover
  kTimeLimit,    // stopped at Options::time_limit
  kNodeLimit,    // stopped at Options::node_limit
  kInterrupted,  // stopped by Options::stop (or by a callback's exception)
  kOutOfMemory,  // memory ran out during the search: the best found before
};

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

  // For the library's own use.
  const detail::InstanceData& data() const { return *data_; }
  explicit Instance(std::shared_ptr<const detail::InstanceData> data);

 private:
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

// What a search shows of itself while it runs, in the instance's terms.
struct Progress {
  double seconds;      // since Solve started
  long long nodes;     // nodes bounded, the root included
  long long open_nodes;
  bool has_cover;
  long long cover_cost;  // with has_cover
  bool has_bound;
  long long bound;     // the best proven lower bound, with has_bound
};

// A search spread over processes, such as covsolve-mpi's ranks. The
// master runs Solve with Options::helpers, a link to its helpers; each
// helper process reads the same instance, makes a SearchHelper of it, and
// answers every message the master sends it with what Answer returns. The
// master keeps the incumbent, the bound and the checkpoints; the helpers
// expand the nodes they are sent. How the bytes travel is the link's.
class HelperLink {
 public:
  virtual ~HelperLink() = default;
  // The helpers, numbered 0 .. helpers() - 1.
  virtual int helpers() const = 0;
  // Carries `message` to `helper`, whose SearchHelper answers it.
  virtual void Send(int helper, const std::string& message) = 0;
  // Waits up to `seconds` for an answer from any helper: true with it.
  virtual bool Receive(int* helper, std::string* message, double seconds) = 0;
  // `helper` cannot help with this search (`why`: its instance differs,
  // its memory ran out): it is sent nothing more, and its node is searched
  // by the others.
  virtual void Lost(int helper, const std::string& why) = 0;
};

// A helper's side of a search spread over processes, for one instance.
class SearchHelper {
 public:
  explicit SearchHelper(const Instance& instance);
  ~SearchHelper();
  SearchHelper(const SearchHelper&) = delete;
  SearchHelper& operator=(const SearchHelper&) = delete;
  // The answer to a message of the master, to be carried back to it: a
  // node expanded for a while, or why this helper cannot help.
  std::string Answer(const std::string& message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct Options {
  // Threads that search the tree of nodes (the root is bounded on the
  // calling thread alone): 0 for as many as the cores this process may use
  // (sched_getaffinity); at most 4096, more being taken as 4096. With 1
  // the search is the same, node for node, from run to run; with more,
  // which nodes are bounded depends on the threads' timing (the optimum
  // does not). Threads that the system will not start are done without
  // (Result::threads).
  int threads = 0;
  double time_limit = -1;   // seconds from the start of Solve; below 0: none
  long long node_limit = -1;  // nodes bounded, the root included; below 0: none
  // Set (from any thread, or a signal handler) to stop the search as soon
  // as it can; Solve then returns kInterrupted with what it has. Null: never.
  const std::atomic<bool>* stop = nullptr;
  // Called about once a second, whenever the cover improves or the bound
  // rises, and once at the end; from the search's threads (the calling one
  // at the start and the end), one call at a time.
  std::function<void(const Progress&)> on_progress;
  // Called with each better cover (as on_progress: one call at a time):
  // its cost and its columns, ascending.
  std::function<void(long long cost, const std::vector<int>& columns)> on_cover;
  // A known cover (columns in any order, repeats ignored), checked, taken
  // as the first incumbent: Solve throws Error when it is not a cover.
  std::vector<int> start;
  // Checkpoints: the search's state (the instance's identity, the
  // incumbent, every open node) is written to the file `checkpoint` every
  // `checkpoint_every` seconds and when Solve ends, aside, synced and
  // renamed, so that a kill at any moment leaves the last whole one (a
  // symbolic link is followed, and the file it names replaced). With
  // `resume`, Solve goes on from such a file instead of from the root; it
  // throws Error, before searching, for a file that cannot be read, is
  // damaged, or was written for another instance. "": none.
  std::string checkpoint;
  double checkpoint_every = 60;
  std::string resume;
  // Helpers in other processes (see HelperLink), beside `threads`; its
  // calls come from one thread of the search, one at a time. Null: none.
  // Not owned.
  HelperLink* helpers = nullptr;
};

struct Result {
  Status status = Status::kOptimal;
  bool has_cover = false;
  long long cost = 0;        // of the cover, with has_cover
  std::vector<int> columns;  // the cover's columns, ascending
  // A proven lower bound on every cover's cost: the cost itself with
  // kOptimal, a weaker one when the search stopped early (before its first
  // bound, only what the reduction knows: the cost of the columns every
  // cheapest cover takes, or the sum of the costs below 0); 0 with kNoCover.
  long long bound = 0;
  long long nodes = 0;       // nodes bounded, the root included
  double seconds = 0;        // wall-clock time in Solve
  int uncovered_row = -1;    // with kNoCover: a row that no column covers; else -1
  // The instance the search worked on, what the reduction (rules that keep
  // an optimal cover) left of it: 0 rows when the reduction settled it.
  int core_rows = 0;
  int core_columns = 0;
  // With Options::resume: the nodes (counted in `nodes`) and the seconds
  // (not counted in `seconds`) that the runs before had spent.
  long long resumed_nodes = 0;
  double resumed_seconds = 0;
  // Why the checkpoint file could not be written ("" when each time it
  // was); the search went on without it.
  std::string checkpoint_fault;
  // The threads that searched: Options::threads (the cores, for 0; 4096 at
  // most), or fewer when the system would start no more (a limit on the
  // processes of the user, say); 0 when the search ended before it began.
  int threads = 0;
};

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
