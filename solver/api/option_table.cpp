/*
 * Holds one constant table of the solver's options and does the rest from its records: finding an
 * option by name, telling its range, value and default, and setting it from text or from a number.
 * A record carries a function that yields the address of its field in an Options, so reading and
 * writing need one case per type, not one per option. SetOption reads its input into a local
 * value, checks it against the record and only then stores it. A refused value therefore leaves
 * the Options as they were, and *fault says what was expected.
 */
#include "covsolve/option_table.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#include "problem/quoted_text.h"

namespace covsolve {
namespace {

// As an upper end this means there is none: OptionRange leaves the end out of its text, while
// Within still refuses infinity itself as a value.
constexpr double kNoMost = std::numeric_limits<double>::infinity();
// The ends of a decimal option's range.
constexpr bool kOpen = true;
// These fill least_open and most_open. root_step_factor runs from 0 (kOpen) to 100 (kTaken), so it
// takes 100 but refuses 0.
constexpr bool kTaken = false;

// The struct and the type of a field, from a pointer to it.
template <typename>
struct MemberOf;
// For &Advanced::son_iterations, In is Advanced and Type is the field's type. The general template
// has no body, so anything but a pointer to a member fails to compile.
template <typename Struct, typename Value>
struct MemberOf<Value Struct::*> {
  using In = Struct;
  using Type = Value;
};

// Never gives kBytes: a long long field does not show whether it holds a count or a size, so Size
// sets that type itself.
template <typename Value>
constexpr OptionType TypeOf() {
  if constexpr (std::is_same_v<Value, int>) {
    return OptionType::kInt;
  } else if constexpr (std::is_same_v<Value, long long>) {
    return OptionType::kLongLong;
  } else if constexpr (std::is_same_v<Value, double>) {
    return OptionType::kDouble;
  } else {
    // The condition depends on Value, so it stops the build only when a record is made for a field
    // of some other type.
    static_assert(std::is_same_v<Value, std::string>, "an option is an int, long long, double or "
                                                      "std::string");
    return OptionType::kPath;
  }
}

// The field `Member` (of Options, or of Advanced) within *options.
template <auto Member>
void* FieldAt(Options* options) {
  // The struct in the pointer's type picks the way: an Options field lies in *options itself, an
  // Advanced one in options->advanced. The void* has lost the field's type, so callers must cast
  // by record.type.
  if constexpr (std::is_same_v<typename MemberOf<decltype(Member)>::In, Advanced>) {
    return &(options->advanced.*Member);
  } else {
    return &(options->*Member);
  }
}

// The start that the other makers share. Its whole range is 0 to 0 and its decimal range is 0
// upwards; Whole, Size and Real each overwrite the pair they need. A path's record is used as it
// is, since no range is checked for a name.
template <auto Member>
constexpr OptionRecord Record(const char* name, const char* value_name, const char* meaning,
                              const char* help) {
  using Value = typename MemberOf<decltype(Member)>::Type;
  const bool advanced = std::is_same_v<typename MemberOf<decltype(Member)>::In, Advanced>;
  // The values follow the order of OptionRecord's fields, so a change of that order must be made
  // here too. &FieldAt<Member> is a function of its own for each field.
  return OptionRecord{name,   TypeOf<Value>(), advanced, value_name, meaning, 0, 0, 0, kTaken,
                      kNoMost, kOpen, false, "none", help, &FieldAt<Member>};
}

// Both ends are taken. For an int field, `most` must not pass INT_MAX, because Store casts the
// checked value to int.
template <auto Member>
constexpr OptionRecord Whole(const char* name, long long least, long long most,
                             const char* meaning, const char* help) {
  OptionRecord record = Record<Member>(name, "N", meaning, help);
  record.least_whole = least;
  record.most_whole = most;
  return record;
}

// Member has to be a double. The record's type comes from the field, so on an int field Within
// would compare with the whole ends, left at 0, and take nothing but 0.
template <auto Member>
constexpr OptionRecord Real(const char* name, double least, bool least_open, double most,
                            bool most_open, const char* meaning, const char* help) {
  OptionRecord record = Record<Member>(name, "X", meaning, help);
  record.least = least;
  record.least_open = least_open;
  record.most = most;
  record.most_open = most_open;
  return record;
}

// A size in bytes, from `least` to `most`.
template <auto Member>
constexpr OptionRecord Size(const char* name, long long least, long long most,
                            const char* meaning, const char* help) {
  OptionRecord record = Record<Member>(name, "SIZE", meaning, help);
  // Replaces the kLongLong found from the field, so that text is read and shown with units. The
  // field must be a long long, as Store writes one for this type.
  record.type = OptionType::kBytes;
  record.least_whole = least;
  record.most_whole = most;
  return record;
}

// A usage text's name for the option's values, in place of "N" or "X".
constexpr OptionRecord Named(OptionRecord record, const char* value_name) {
  record.value_name = value_name;
  return record;
}

// Makes OptionValue show a number below 0 as `word`. The option's range must therefore start at 0
// or above, or a value that a user may set would be shown as none.
constexpr OptionRecord NoneByDefault(OptionRecord record, const char* word = "none") {
  record.none_by_default = true;
  record.none_word = word;
  return record;
}

// The advanced settings are named as their fields are, written once here.
#define COVSOLVE_WHOLE(field, least, most, help) \
  Whole<&Advanced::field>(#field, least, most, nullptr, help)
// The null meaning makes OptionFault name the range alone. Since #field becomes the option's name,
// renaming a field of Advanced also renames the option that users write.
#define COVSOLVE_REAL(field, least, least_open, most, most_open, help) \
  Real<&Advanced::field>(#field, least, least_open, most, most_open, nullptr, help)

// Names must differ, as FindOption returns the first match. The table is built at compile time, so
// a field of a type that TypeOf does not know stops the build.
constexpr OptionRecord kTable[] = {
    Whole<&Options::threads>("threads", 0, kMostThreads, "a number of threads",
                             "threads that search the tree of nodes: 0 for as many as the cores "
                             "this process may use; with 1 the search is the same, node for "
                             "node, from run to run"),
    NoneByDefault(Named(Real<&Options::time_limit>("time_limit", 0, kTaken, kNoMost, kOpen,
                                                   "a number of seconds",
                                                   "stop the search so many seconds after its "
                                                   "start, with the best cover and bound found"),
                        "SECONDS")),
    NoneByDefault(Whole<&Options::node_limit>("node_limit", 0, LLONG_MAX, "a number of nodes",
                                              "stop the search after so many nodes bounded, the "
                                              "root included, with the best cover and bound "
                                              "found")),
    NoneByDefault(Record<&Options::checkpoint>("checkpoint", "FILE", "a file name",
                                               "write the search's state to this file, whole or "
                                               "not at all, at intervals and when the search "
                                               "ends")),
    Named(Real<&Options::checkpoint_every>("checkpoint_every", 0, kOpen, kNoMost, kOpen,
                                           "a number of seconds", "the time between checkpoints"),
          "SECONDS"),
    NoneByDefault(Record<&Options::resume>("resume", "FILE", "a file name",
                                           "go on from this checkpoint, written for the same "
                                           "instance, instead of from the root")),
    NoneByDefault(Size<&Options::memory_limit>("memory_limit", 1LL << 20, 1LL << 62, "a size",
                                               "the memory the process may hold: the search "
                                               "keeps open nodes on disk to stay within it; "
                                               "auto: 90 % of what the process may use"),
                  "auto"),
    NoneByDefault(Named(Record<&Options::node_dir>("node_dir", "DIR", "a folder name",
                                                   "the folder in which the search keeps the "
                                                   "open nodes that its memory does not hold, "
                                                   "in a folder of its own"),
                        "DIR"),
                  "$TMPDIR, else /tmp"),
    COVSOLVE_WHOLE(root_iterations, 1, 10'000'000, "subgradient steps of the root's run, at most"),
    COVSOLVE_REAL(root_step_factor, 0, kOpen, 100, kTaken,
                  "the step factor that the root's run starts from"),
    COVSOLVE_WHOLE(root_stall_limit, 1, 1'000'000,
                   "steps without a better bound after which the root's run halves its step "
                   "factor"),
    COVSOLVE_REAL(min_step_factor, 0, kOpen, 1, kTaken,
                  "a run ends once its step factor falls below this"),
    COVSOLVE_WHOLE(son_iterations, 1, 10'000'000, "subgradient steps of a son's run, at most"),
    COVSOLVE_REAL(son_step_factor, 0, kOpen, 100, kTaken,
                  "the step factor that a son's run starts from"),
    COVSOLVE_WHOLE(son_stall_limit, 1, 1'000'000,
                   "steps without a better bound after which a son's run halves its step "
                   "factor"),
    COVSOLVE_WHOLE(son_give_up_window, 0, 1'000'000,
                   "a son's run gives up when the pace of its last so many steps would not take "
                   "its bound past the cutoff; 0: never"),
    COVSOLVE_WHOLE(root_cover_every, 1, 1'000'000,
                   "the root builds a cover from every so many improvements of its bound"),
    COVSOLVE_WHOLE(pricing_ratio, 1, 1'000'000,
                   "a subproblem of more columns a row than this is bounded over a pricing set"),
    COVSOLVE_WHOLE(pricing_per_row, 1, 1'000'000,
                   "the columns of smallest reduced cost that each row gives the pricing set"),
    COVSOLVE_WHOLE(pricing_interval, 1, 1'000'000,
                   "subgradient steps between two pricings of every column"),
    COVSOLVE_WHOLE(lp_columns_per_row, 1, 1'000'000,
                   "the columns of smallest reduced cost that each row first gives the LP "
                   "relaxation's working set"),
    COVSOLVE_WHOLE(lp_pricing_rounds, 1, 1'000'000,
                   "rounds that price columns into the LP's working set, at most"),
    COVSOLVE_REAL(lp_pricing_tolerance, 0, kTaken, 1, kTaken,
                  "a round prices in the columns of reduced cost below minus this"),
    COVSOLVE_WHOLE(lp_working_per_row, 1, 1'000'000,
                   "past so many columns a row, the columns that no solution took in the last "
                   "lp_stale_solves solves leave the LP's working set"),
    COVSOLVE_WHOLE(lp_stale_solves, 1, 1'000'000'000'000,
                   "past lp_working_per_row columns a row, a column that no solution took in the "
                   "last so many solves leaves the LP's working set"),
    COVSOLVE_WHOLE(lp_iterations_per_row, 1, 1'000'000,
                   "simplex iterations a row that an LP solve or round takes at most"),
    COVSOLVE_WHOLE(lp_min_iterations, 1, 1'000'000'000,
                   "simplex iterations that an LP solve or round may always take"),
    COVSOLVE_REAL(whole_tolerance, 0, kTaken, 0.5, kOpen,
                  "a value of the LP's solution within this of 0 or 1 is whole"),
    COVSOLVE_REAL(trial_gap, 0, kTaken, 1e18, kTaken,
                  "reliability branching begins once the cover is within this of the proven "
                  "bound"),
    COVSOLVE_WHOLE(trial_iterations, 1, 1'000'000,
                   "dual simplex iterations of a trial of a son"),
    COVSOLVE_WHOLE(reliable_trials, 0, 1'000'000,
                   "a column tried fewer times than this gets trials of its sons"),
    COVSOLVE_WHOLE(trial_lookahead, 1, 1'000'000,
                   "the trials end after so many in a row found no better column"),
    COVSOLVE_REAL(trial_share, 0, kTaken, 1'000'000, kTaken,
                  "the trials end once their iterations pass this share of the nodes' own "
                  "solves and trial_allowance besides"),
    COVSOLVE_WHOLE(trial_allowance, 0, 1'000'000'000'000'000,
                   "the trials' iterations beyond their share of the nodes' own solves"),
    COVSOLVE_REAL(least_gain, 0, kOpen, 1, kTaken, "a son counts a gain of at least this"),
    COVSOLVE_WHOLE(most_symmetry_entries, 0, 1'000'000'000'000'000,
                   "symmetry is looked for at the root when its subproblem has at most so many "
                   "entries"),
    COVSOLVE_REAL(costly_symmetry_nodes_per_vertex, 0, kTaken, 1e9, kTaken,
                  "a search for symmetry is costly (and none is looked for below) past so many "
                  "search nodes a vertex and costly_symmetry_nodes in all"),
    COVSOLVE_REAL(costly_symmetry_nodes, 0, kTaken, 1e15, kTaken,
                  "a search for symmetry is costly past so many search nodes in all and "
                  "costly_symmetry_nodes_per_vertex a vertex"),
    COVSOLVE_REAL(most_symmetry_work, 0, kTaken, 1e18, kTaken,
                  "a search for symmetry is abandoned once its search nodes times the graph's "
                  "size pass this"),
    COVSOLVE_WHOLE(most_refinement_passes, 0, 1'000'000,
                   "passes in all, at most, of the search for covers near the incumbent"),
    COVSOLVE_WHOLE(dive_least_rows, 0, 1'000'000'000,
                   "on many columns a row, that search dives from so many rows"),
    COVSOLVE_WHOLE(dive_rows_per_column, 1, 1'000'000'000,
                   "a dive takes a column for every so many rows left"),
    COVSOLVE_WHOLE(equal_cost_swaps_per_column, 0, 1'000'000'000'000,
                   "swaps per column of a round of local search where every column costs the "
                   "same"),
    COVSOLVE_WHOLE(swaps_per_column, 0, 1'000'000'000'000,
                   "swaps per column of a round of local search"),
    COVSOLVE_REAL(swap_entry_reads, 0, kTaken, 1e18, kTaken,
                  "the reads of entries that a round of local search is held to"),
    COVSOLVE_WHOLE(local_search_nodes, 1, 1'000'000'000'000'000,
                   "the first round of local search comes once the search has bounded so many "
                   "nodes"),
    COVSOLVE_WHOLE(liked_per_row, 1, 1'000'000,
                   "where the search for covers dives, a local search first over each row's so "
                   "many columns of smallest reduced cost"),
    COVSOLVE_WHOLE(liked_swaps_per_column, 0, 1'000'000'000'000,
                   "swaps per column of that first local search"),
    COVSOLVE_WHOLE(reduction_rounds, 1, 1'000'000, "rounds of the reduction's rules, at most"),
    COVSOLVE_WHOLE(reduction_row_work, 0, 1'000'000'000'000,
                   "the work of comparing rows in each round of the reduction, per non-zero of "
                   "the instance"),
    COVSOLVE_REAL(helper_seconds, 0, kOpen, 3600, kTaken,
                  "seconds for which a helper process of a distributed search works on a node "
                  "and those below it"),
    COVSOLVE_REAL(helper_poll_seconds, 0, kOpen, 60, kTaken,
                  "seconds between the master's looks for its helpers' replies"),
    COVSOLVE_WHOLE(node_memory, 0, 1LL << 62,
                   "the most bytes of open nodes held in memory, the rest kept on disk, below "
                   "what the memory limit leaves; 0: what it leaves"),
};

#undef COVSOLVE_WHOLE
#undef COVSOLVE_REAL

// The most an int or long long field holds.
long long MostOfType(OptionType type) { return type == OptionType::kInt ? INT_MAX : LLONG_MAX; }

// A double as the shortest plain decimal text that reads back as it: no
// exponent, since the command line takes none ("0.0000001", not "1e-07").
std::string DecimalText(double value) {
  // Room for any double in this form: the largest has 309 digits before the point, and the
  // smallest take fewer than 340 characters. That is why written.ec is not looked at.
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars writes no closing NUL, so the text's end comes from written.ptr.
  return std::string(text, written.ptr);
}

// A value of the command line, shown in a message: in double quotes, and
// quoted the way file bytes are, so that an argument cannot drive the
// terminal.
std::string QuotedValue(const std::string& text) {
  TQuotedText quoted;
  StartQuote(&quoted);
  QuoteBytes(&quoted, text.data(), text.size());
  return std::string("\"") + quoted.Text + "\"";
}

// The value's type picks the overload: a long long is held to the whole ends, a double to the
// decimal ones. A plain int would be ambiguous and not compile.
bool Within(const OptionRecord& record, long long value) {
  return value >= record.least_whole && value <= record.most_whole;
}

// NaN fails every comparison, and so is outside every range.
bool Within(const OptionRecord& record, double value) {
  // Infinity goes here as well, and would otherwise pass for an option whose upper end were
  // kNoMost and taken.
  if (!std::isfinite(value)) return false;
  // min_step_factor has 0 open and 1 taken: 0 fails here, while 0.001 and 1 pass both tests.
  const bool above_least = record.least_open ? value > record.least : value >= record.least;
  const bool below_most = record.most_open ? value < record.most : value <= record.most;
  return above_least && below_most;
}

// Expects a value that Within has accepted; nothing is checked again before the cast to int.
void Store(const OptionRecord& record, long long value, Options* options) {
  void* field = record.field(options);
  // The other branch serves kLongLong and kBytes, both kept in a long long. Writing a long long
  // into an int field would run over what lies after it.
  if (record.type == OptionType::kInt) {
    *static_cast<int*>(field) = static_cast<int>(value);
  } else {
    *static_cast<long long*>(field) = value;
  }
}

// For kDouble records alone, which the callers' switch on the type ensures.
void Store(const OptionRecord& record, double value, Options* options) {
  *static_cast<double*>(record.field(options)) = value;
}

// Digits alone: a whole number as the command line writes one. Its value
// in *value when long long holds it (*fits).
bool ReadWhole(const std::string& text, long long* value, bool* fits) {
  // The loop below finds no wrong character in an empty text and would let it through.
  if (text.empty()) return false;
  for (const char at : text) {
    if (at < '0' || at > '9') return false;
  }
  const char* end = text.data() + text.size();
  // With digits alone, the one error left is a number too large, so ec by itself settles *fits.
  // "99999999999999999999" returns true with *fits false and *value as it was, so a caller must
  // test both.
  const std::from_chars_result read = std::from_chars(text.data(), end, *value);
  *fits = read.ec == std::errc();
  return true;
}

// Digits with at most one point, at least one digit: a decimal number as
// the command line writes one. from_chars alone would also take
// exponents, "inf" and "nan", none of which a user means here; it reads
// the same whatever the locale.
bool ReadDecimal(const std::string& text, double* value) {
  int digits = 0;
  int points = 0;
  for (const char at : text) {
    if (at >= '0' && at <= '9') {
      digits++;
    } else if (at == '.') {
      points++;
    } else {
      return false;
    }
  }
  // "5." and ".5" pass; "", "." and "1.2.3" do not.
  if (digits == 0 || points > 1) return false;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, *value);
  // A number beyond a double's range, such as 1 followed by 400 zeros, is refused here and does
  // not turn into infinity.
  return read.ec == std::errc() && read.ptr == end;
}

// The units of a size: K, M, G, T.
constexpr struct {
  // Upper case, since ReadSize raises the letter it compares. The units stand from largest to
  // smallest, which lets SizeText stop at the first that divides.
  char letter;
  long long bytes;
} kUnits[] = {{'T', 1LL << 40}, {'G', 1LL << 30}, {'M', 1LL << 20}, {'K', 1LL << 10}};

// A size as text that ReadSize takes back: in the largest unit that
// divides it, or in bytes.
std::string SizeText(long long bytes) {
  for (const auto& unit : kUnits) {
    // Zero is divisible by every unit and would come out as "0T" without the first test.
    // 2684354560 gives "2560M", and 1536 stays "1536", as 1024 does not divide it.
    if (bytes > 0 && bytes % unit.bytes == 0) return std::to_string(bytes / unit.bytes) + unit.letter;
  }
  return std::to_string(bytes);
}

// Digits (bytes), or a decimal number and a unit's letter: a size.
bool ReadSize(const std::string& text, long long* bytes) {
  if (text.empty()) return false;
  // toupper is undefined for a negative char, hence the cast to unsigned char first. "500m" thus
  // reads as "500M".
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
  for (const auto& unit : kUnits) {
    if (last != unit.letter) continue;
    double value = 0;
    // A letter with nothing before it leaves an empty text, which ReadDecimal refuses for want of
    // a digit.
    if (!ReadDecimal(text.substr(0, text.size() - 1), &value)) return false;
    // Part of a byte is dropped: "0.3K" is 307.2 and gives 307, while "2.5G" is exactly
    // 2684354560.
    const double scaled = std::floor(value * static_cast<double>(unit.bytes));
    // The limit lies just under 2^63, about 9.223e18, so the cast below cannot overflow.
    // "9000000T" is about 9.9e18 and is refused.
    if (!(scaled < 9.2e18)) return false;
    *bytes = static_cast<long long>(scaled);
    return true;
  }
  // Without a unit the text counts bytes and must be whole: "1048576" is taken, "1.5" is not.
  bool fits = false;
  return ReadWhole(text, bytes, &fits) && fits;
}

}  // namespace

// The count is worked out from the array, so a new row needs no change here.
OptionList OptionTable() { return OptionList{kTable, sizeof kTable / sizeof kTable[0]}; }

// The match is exact, case included. An unknown name gives null, which the caller must test before
// using the record.
const OptionRecord* FindOption(const std::string& name) {
  for (const OptionRecord& record : OptionTable()) {
    if (name == record.name) return &record;
  }
  return nullptr;
}

// The wording has to fit after "is not", where OptionFault puts it.
std::string OptionRange(const OptionRecord& record) {
  switch (record.type) {
    case OptionType::kInt:
    case OptionType::kLongLong: {
      const std::string least = std::to_string(record.least_whole);
      // An end that is merely the type's own limit is left out: node_limit gives "a whole number,
      // 0 or more", son_give_up_window "a whole number from 0 to 1000000".
      if (record.most_whole == MostOfType(record.type)) {
        return "a whole number, " + least + " or more";
      }
      return "a whole number from " + least + " to " + std::to_string(record.most_whole);
    }
    case OptionType::kDouble: {
      const std::string least = DecimalText(record.least);
      if (std::isinf(record.most)) {
        return record.least_open ? "a decimal number above " + least
                                 : "a decimal number, " + least + " or more";
      }
      const std::string most = DecimalText(record.most);
      if (!record.least_open && !record.most_open) {
        return "a decimal number from " + least + " to " + most;
      }
      // At least one end is open here, so each gets its own word: whole_tolerance gives "a decimal
      // number from 0, below 0.5", min_step_factor "a decimal number above 0, at most 1".
      return "a decimal number " + std::string(record.least_open ? "above " : "from ") + least +
             ", " + (record.most_open ? "below " : "at most ") + most;
    }
    case OptionType::kBytes:
      return "a size from " + SizeText(record.least_whole) +
             ": bytes, or K, M, G or T of them (500M, 2.5G)";
    case OptionType::kPath:
      break;
  }
  return "a name, not empty and without a NUL byte";
}

// A value within the option's range comes out as text that SetOption reads back to the same value.
// The words for none do not read back that way.
std::string OptionValue(const OptionRecord& record, const Options& options) {
  // The field is only read here.
  const void* field = record.field(const_cast<Options*>(&options));
  switch (record.type) {
    case OptionType::kInt:
    case OptionType::kLongLong: {
      const long long value = record.type == OptionType::kInt
                                  ? *static_cast<const int*>(field)
                                  : *static_cast<const long long*>(field);
      // Only a number below 0 counts as none: a node_limit of 0 is a real limit and shows as "0".
      return record.none_by_default && value < 0 ? record.none_word : std::to_string(value);
    }
    case OptionType::kDouble: {
      const double value = *static_cast<const double*>(field);
      return record.none_by_default && value < 0 ? record.none_word : DecimalText(value);
    }
    case OptionType::kBytes: {
      const long long value = *static_cast<const long long*>(field);
      return record.none_by_default && value < 0 ? record.none_word : SizeText(value);
    }
    case OptionType::kPath:
      break;
  }
  const std::string& name = *static_cast<const std::string*>(field);
  // For a name, being empty decides alone, and none_by_default is not asked. An empty node_dir
  // shows as "$TMPDIR, else /tmp".
  return name.empty() ? record.none_word : name;
}

// A default is written once, in the struct's own initial values, and read from a fresh Options.
// The result is a string of its own, so it outlives that temporary.
std::string OptionDefault(const OptionRecord& record) { return OptionValue(record, Options{}); }

std::string OptionFault(const OptionRecord& record, const std::string& shown) {
  const std::string range = OptionRange(record);
  // A root_iterations of "0" gives: "0" is not a whole number from 1 to 10000000. With a meaning,
  // the range follows it in brackets.
  if (record.meaning == nullptr) return shown + " is not " + range;
  return shown + " is not " + record.meaning + " (" + range + ")";
}

// Returns whether the text was taken. *fault is written only on refusal, so a caller should read
// it only after false.
bool SetOption(const OptionRecord& record, const std::string& text, Options* options,
               std::string* fault) {
  bool taken = false;
  switch (record.type) {
    case OptionType::kInt:
    case OptionType::kLongLong: {
      long long value = 0;
      bool fits = false;
      // The order matters: ReadWhole sets fits only for a text of digits, and value holds the
      // number only when fits is true.
      taken = ReadWhole(text, &value, &fits) && fits && Within(record, value);
      if (taken) Store(record, value, options);
      break;
    }
    case OptionType::kDouble: {
      double value = 0;
      taken = ReadDecimal(text, &value) && Within(record, value);
      if (taken) Store(record, value, options);
      break;
    }
    case OptionType::kBytes: {
      long long value = 0;
      taken = ReadSize(text, &value) && Within(record, value);
      if (taken) Store(record, value, options);
      break;
    }
    case OptionType::kPath:
      // System calls read a name up to its first NUL byte, so a name holding one would open some
      // other file.
      taken = !text.empty() && text.find('\0') == std::string::npos;
      if (taken) *static_cast<std::string*>(record.field(options)) = text;
      break;
  }
  if (!taken) *fault = OptionFault(record, QuotedValue(text));
  return taken;
}

// Serves callers that hold a number and not its text. `shown` goes into the message just as given,
// without the quoting that the overload above applies.
bool SetOption(const OptionRecord& record, const OptionNumber& number, const std::string& shown,
               Options* options, std::string* fault) {
  bool taken = false;
  switch (record.type) {
    case OptionType::kInt:
    case OptionType::kLongLong:
    case OptionType::kBytes:
      // A number held as real is refused even when its value is whole, and nothing is rounded. For
      // a size the integer counts bytes.
      taken = number.whole && Within(record, number.integer);
      if (taken) Store(record, number.integer, options);
      break;
    case OptionType::kDouble: {
      // A decimal option also takes a whole number: 5 for time_limit becomes 5.0.
      const double value = number.whole ? static_cast<double>(number.integer) : number.real;
      taken = Within(record, value);
      if (taken) Store(record, value, options);
      break;
    }
    case OptionType::kPath:
      // No number is a file name, so taken stays false and the fault is reported.
      break;
  }
  if (!taken) *fault = OptionFault(record, shown);
  return taken;
}

}  // namespace covsolve
