// covsolve's options, each described once: its name, its type, its range
// and its help text, with its default read from a default-constructed
// Options. The table covers the Options that a user sets by value
// (threads, time_limit, node_limit, checkpoint, checkpoint_every, resume,
// memory_limit, node_dir)
// and, as advanced settings, every field of Options::advanced. A record
// sets its option into an Options from text (as a command line has it) or
// from a number (as the Python module has it), and checks it on the way in:
// what SetOption takes is within the option's range, and a value it turns
// down gets one form of message whatever the caller, e.g.
//
//   "abc" is not a number of seconds (a decimal number, 0 or more)
//   0 is not a whole number from 1 to 10000000
//
// (the value as the caller shows it, then why), before which the caller
// puts the option's name as it spells it ("--time-limit", "time_limit").
// The command line's parser and usage text and the Python module's keyword
// checks all come from this table.
#pragma once

#include <cstddef>
#include <string>

#include "covsolve/types.h"

namespace covsolve {

enum class OptionType {
  kInt,       // an int field: a whole number
  kLongLong,  // a long long field: a whole number
  kDouble,    // a double field: a decimal number, finite
  kPath,      // a std::string field: a file's name, not empty
  kBytes,     // a long long field: a size in bytes, written with a unit or without
};

// One option: where it is kept in Options and what it may hold. Only the
// ends that its type uses hold: [least_whole, most_whole] for the whole
// types, least .. most for kDouble, each end taken unless it is open (and
// no upper end when `most` is infinite).
struct OptionRecord {
  const char* name;        // the field's name: "time_limit", "root_iterations"
  OptionType type;
  bool advanced;           // a field of Options::advanced
  const char* value_name;  // how a usage text writes a value: "SECONDS", "N", "X", "FILE"
  const char* meaning;     // what a value is, for messages ("a number of seconds"); null: the
                           // type's words alone
  long long least_whole;
  long long most_whole;
  double least;
  bool least_open;
  double most;
  bool most_open;
  // The default means none: a value below 0 (an empty name for kPath),
  // which only the default has, since no value SetOption takes is one.
  bool none_by_default;
  // How such a default is written: "none", or for one that means a value
  // the library works out, a word for it ("auto").
  const char* none_word;
  const char* help;        // what the option does, one sentence without a full stop
  // The field in `options`: an int, long long, double or std::string by
  // `type`. Set it through SetOption, which checks the value.
  void* (*field)(Options* options);
};

// The records in order: the options set by value in the order of Options,
// then the fields of Advanced in theirs. For range-for.
struct OptionList {
  const OptionRecord* first;
  std::size_t size;
  const OptionRecord* begin() const { return first; }
  const OptionRecord* end() const { return first + size; }
};
OptionList OptionTable();

// The record named `name` (as the table spells it), or null.
const OptionRecord* FindOption(const std::string& name);

// The values the option takes, in words: "a whole number from 1 to
// 10000000", "a decimal number above 0, at most 100", "a decimal number,
// 0 or more", "a size from 1M: bytes, or K, M, G or T of them (500M,
// 2.5G)".
std::string OptionRange(const OptionRecord& record);

// The option's value in `options` as text that SetOption takes back
// ("3000", "0.002", "scp41.ck", "4G"), or the none_word for the default
// that means none. OptionDefault: its value in a default-constructed
// Options.
std::string OptionValue(const OptionRecord& record, const Options& options);
std::string OptionDefault(const OptionRecord& record);

// The message for a value that the option does not take, `shown` as the
// caller shows it: "<shown> is not <meaning> (<range>)", or without a
// meaning "<shown> is not <range>".
std::string OptionFault(const OptionRecord& record, const std::string& shown);

// Sets the option in *options from `text` as a command line writes it: a
// whole number as digits alone, a decimal number as digits with at most
// one point (no sign, exponent, "inf" or blank), a name as itself, a size
// as digits (bytes) or a decimal number and one of K, M, G, T (2^10,
// 2^20, 2^30, 2^40 bytes; lower case too), rounded down to whole bytes. False,
// with *options as it was and *fault the message (the text quoted as
// bytes of a file are), for text that is not such a value or is outside
// the range.
bool SetOption(const OptionRecord& record, const std::string& text, Options* options,
               std::string* fault);

// A number as a caller that holds numbers has it: whole (`integer`) or
// real (`real`).
struct OptionNumber {
  bool whole = false;
  long long integer = 0;
  double real = 0;
};

// Sets the option in *options from `number`: a whole option or a size (in
// bytes) takes whole numbers only, a decimal one either kind, a name none. False, with
// *options as it was and *fault the message (`shown` being the number as
// the caller shows it), for a number of the wrong kind or outside the
// range.
bool SetOption(const OptionRecord& record, const OptionNumber& number, const std::string& shown,
               Options* options, std::string* fault);

}  // namespace covsolve
