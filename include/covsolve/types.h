// covsolve's plain types: the instance file formats, the search's
// options and result, and what it shows of itself while it runs. Included
// by covsolve/covsolve.h, and used as they are throughout the library.
#pragma once

#include <atomic>
#include <functional>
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

enum class Status {
  kOptimal,      // the cover is optimal
  kNoCover,      // a row has no column: the instance has no cover
  kTimeLimit,    // stopped at Options::time_limit
  kNodeLimit,    // stopped at Options::node_limit
  kInterrupted,  // stopped by Options::stop (or by a callback's exception)
  kOutOfMemory,  // memory ran out during the search: the best found before
  kMemoryLimit,  // stopped at Options::memory_limit, the disk full too
};

// What a search shows of itself while it runs, in the instance's terms.
struct Progress {
  double seconds;      // since Solve started
  long long nodes;     // nodes bounded, the root included
  long long open_nodes;
  bool has_cover;
  long long cover_cost;  // with has_cover
  bool has_bound;
  long long bound;     // the best proven lower bound, with has_bound
  long long memory;      // bytes the process holds (its resident memory)
  long long disk_nodes;  // of the open nodes, those kept on disk
};

class HelperLink;  // covsolve/distributed.h

// The method's settings, for trying other values without recompiling.
// Every value within a setting's range (in brackets) gives correct
// results; only the search's speed changes. The defaults are what
// measurement chose: docs/design.md says how, under each setting's name.
struct Advanced {
  // Subgradient runs: the root's, then each son's from its father's
  // multipliers. A run halves its step factor after `stall_limit` steps
  // without a better bound and ends below `min_step_factor`.
  int root_iterations = 3000;        // [1, 10^7]
  double root_step_factor = 2.0;     // (0, 100]
  int root_stall_limit = 20;         // [1, 10^6]
  double min_step_factor = 0.002;    // (0, 1]
  int son_iterations = 300;          // [1, 10^7]
  double son_step_factor = 2.0;      // (0, 100]
  int son_stall_limit = 30;          // [1, 10^6]
  // A son's run gives up when the pace of its last so many steps would
  // not take its bound past the cutoff; 0: never.
  int son_give_up_window = 40;       // [0, 10^6]
  // The root builds a cover from every so many improvements of its bound.
  int root_cover_every = 5;          // [1, 10^6]
  // Pricing: a subproblem of more than `pricing_ratio` columns a row is
  // bounded over each row's `pricing_per_row` columns of smallest reduced
  // cost, all priced again every `pricing_interval` steps.
  int pricing_ratio = 20;            // [1, 10^6]
  int pricing_per_row = 8;           // [1, 10^6]
  int pricing_interval = 20;         // [1, 10^6]
  // The LP relaxation of such subproblems (crew scheduling), over a
  // working set of columns: first each row's `lp_columns_per_row` of
  // smallest reduced cost, then up to `lp_pricing_rounds` rounds that
  // price in the columns of reduced cost below -`lp_pricing_tolerance`;
  // past `lp_working_per_row` columns a row, those no solution took in the
  // last `lp_stale_solves` solves leave it. A solve and round takes at
  // most `lp_iterations_per_row` simplex iterations a row, and at least
  // `lp_min_iterations`.
  int lp_columns_per_row = 5;          // [1, 10^6]
  int lp_pricing_rounds = 20;          // [1, 10^6]
  double lp_pricing_tolerance = 1e-7;  // [0, 1]
  int lp_working_per_row = 40;         // [1, 10^6]
  long long lp_stale_solves = 50;      // [1, 10^12]
  int lp_iterations_per_row = 20;      // [1, 10^6]
  int lp_min_iterations = 2000;        // [1, 10^9]
  // Branching on the LP's solution: a value within `whole_tolerance` of 0
  // or 1 is whole. Once the cover is within `trial_gap` of the proven
  // bound, reliability branching: a column tried fewer than
  // `reliable_trials` times gets trials of its sons of `trial_iterations`
  // dual simplex iterations; they end after `trial_lookahead` in a row
  // found no better column, or once they have used more iterations than
  // `trial_share` of the nodes' own solves and `trial_allowance` besides.
  // A son counts a gain of at least `least_gain`.
  double whole_tolerance = 1e-6;       // [0, 0.5)
  double trial_gap = 1.0;              // [0, 10^18]
  int trial_iterations = 100;          // [1, 10^6]
  int reliable_trials = 1;             // [0, 10^6]
  int trial_lookahead = 4;             // [1, 10^6]
  double trial_share = 0.5;            // [0, 10^6]
  long long trial_allowance = 20000;   // [0, 10^15]
  double least_gain = 1e-6;            // (0, 1]
  // Symmetry: looked for at the root when its subproblem has at most
  // `most_symmetry_entries` entries; a search for it is costly (and none
  // is looked for below) past `costly_symmetry_nodes_per_vertex` search
  // nodes a vertex and `costly_symmetry_nodes` in all, and abandoned once
  // its search nodes times the graph's size pass `most_symmetry_work`.
  long long most_symmetry_entries = 50000;        // [0, 10^15]
  double costly_symmetry_nodes_per_vertex = 4.0;  // [0, 10^9]
  double costly_symmetry_nodes = 1000.0;          // [0, 10^15]
  double most_symmetry_work = 1e9;                // [0, 10^18]
  // Covers near the incumbent: passes in all, at most; on many columns a
  // row and from `dive_least_rows` rows, each dives, taking a column for
  // every `dive_rows_per_column` rows left.
  int most_refinement_passes = 30;     // [0, 10^6]
  int dive_least_rows = 1000;          // [0, 10^9]
  int dive_rows_per_column = 200;      // [1, 10^9]
  // Covers by local search: swaps per column of a round
  // (`equal_cost_swaps_per_column` where every column costs the same),
  // held to `swap_entry_reads` reads of entries; the first round once the
  // search has bounded `local_search_nodes` nodes. Where the refinement
  // dives, one first over each row's `liked_per_row` columns of smallest
  // reduced cost, of `liked_swaps_per_column` swaps a column.
  long long equal_cost_swaps_per_column = 100;  // [0, 10^12]
  long long swaps_per_column = 10;              // [0, 10^12]
  double swap_entry_reads = 4e9;                // [0, 10^18]
  long long local_search_nodes = 1000;          // [1, 10^15]
  int liked_per_row = 5;                        // [1, 10^6]
  long long liked_swaps_per_column = 300;       // [0, 10^12]
  // The reduction: rounds of its rules at most, and the work of comparing
  // rows in each round, per non-zero of the instance.
  int reduction_rounds = 50;          // [1, 10^6]
  long long reduction_row_work = 64;  // [0, 10^12]
  // A helper process of a distributed search works on a node and those
  // below it for so long; the master looks for replies so often.
  double helper_seconds = 0.05;      // (0, 3600]
  double helper_poll_seconds = 0.002;  // (0, 60]
  // The most bytes of open nodes held in memory, below what the memory
  // limit leaves; 0: what it leaves.
  long long node_memory = 0;  // [0, 2^62]
};

// The most threads a search starts: far above any machine's cores, and
// few enough that starting them all takes a fraction of a second.
constexpr int kMostThreads = 4096;

struct Options {
  // Threads that search the tree of nodes (the root is bounded on the
  // calling thread alone): 0 for as many as the cores this process may use
  // (sched_getaffinity); at most kMostThreads, more being taken as that. With 1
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
  // The memory the process may hold, in bytes: the search keeps within it
  // (give or take a twentieth) by keeping open nodes on disk, in a folder
  // of its own made in `node_dir` ("": $TMPDIR, else /tmp) and removed when
  // it ends, and stops with kMemoryLimit only when the disk takes no more
  // either. Below 0: 90 % of what the process may use (the limit of its
  // memory control group, or the machine's memory). Solve throws Error
  // when the limit leaves no room for the search at all.
  long long memory_limit = -1;
  std::string node_dir;
  // Helpers in other processes (covsolve/distributed.h), beside `threads`;
  // its calls come from one thread of the search, one at a time. Null:
  // none. Not owned.
  HelperLink* helpers = nullptr;
  // The method's own settings; their defaults are the measured ones.
  Advanced advanced;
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
  // False when not even that much is known: with kNoCover, and for a
  // search stopped before the reduction had anything.
  bool has_bound = false;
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
  // The checkpoints written whole, and the seconds the longest of them
  // took (the last one's included).
  int checkpoints = 0;
  double checkpoint_seconds = 0;
  // With kMemoryLimit, why the disk took no more open nodes ("the folder
  // ...: No space left on device"); else why open nodes that the search
  // kept on disk could not be read back ("" when each was): the search
  // then stopped (kInterrupted), its bound still holding for the nodes
  // lost.
  std::string disk_fault;
  // The threads that searched: Options::threads (the cores, for 0;
  // kMostThreads at most), or fewer when the system would start no more (a limit on the
  // processes of the user, say); 0 when the search ended before it began.
  int threads = 0;
  // The most memory the process held while the search ran (its resident
  // memory, looked at every tenth of a second or so), and the most open
  // nodes that it kept on disk at once, with their bytes there.
  long long peak_memory = 0;
  long long peak_disk_nodes = 0;
  long long peak_disk_bytes = 0;
};

}  // namespace covsolve
