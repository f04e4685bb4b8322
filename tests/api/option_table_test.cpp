// The option table (covsolve/option_table.h): its advanced records against
// the fields of Advanced as covsolve/types.h declares them and comments
// their ranges; each record's field its own; and the values it takes and
// turns down, from text and from numbers, with their messages.
#include "covsolve/option_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

using covsolve::OptionRecord;
using covsolve::OptionType;

// A field of Advanced as types.h declares it: "  int root_iterations = 3000;
// // [1, 10^7]".
struct DeclaredField {
  // One of "int", "long long" or "double", the three spellings that the pattern in
  // AdvancedAsDeclared admits; TypeName gives the same spellings for comparison.
  std::string type;
  std::string name;
  double value;
  // True for a round bracket, which leaves the bound itself out: "(0, 100]" gives least_open true,
  // least 0, most 100 and most_open false.
  bool least_open;
  double least;
  double most;
  bool most_open;
};

// "10^7", "1e-7", "0.5" as a number.
double NumberOf(const std::string& text) {
  // A caret splits the text into base and exponent, so "10^7" becomes pow(10, 7), or 10000000.
  // Without one, std::stod reads the whole, exponent included ("1e-7"). Text that does not begin
  // with a number makes std::stod throw.
  const std::size_t power = text.find('^');
  if (power == std::string::npos) return std::stod(text);
  return std::pow(std::stod(text.substr(0, power)), std::stod(text.substr(power + 1)));
}

// Reads the header as text when the test runs, because the ranges stand in comments, which
// compiled code cannot see. This ties the header to a layout: a field, its default and its range
// must share one line.
std::vector<DeclaredField> AdvancedAsDeclared() {
  std::ifstream file(SourcePath("include/covsolve/types.h"));
  std::stringstream text;
  text << file.rdbuf();
  const std::string whole = text.str();
  const std::size_t begin = whole.find("struct Advanced {");
  // The search starts at the struct's own opening, so the end of an earlier struct is not taken
  // for this one's. The newline in the pattern asks for a brace at the start of a line, which
  // passes over indented ones.
  const std::size_t end = whole.find("\n};", begin);
  EXPECT_NE(begin, std::string::npos);
  std::istringstream body(whole.substr(begin, end - begin));
  // Seven groups: type, name, default, opening bracket, least, most, closing bracket. regex_match
  // needs the whole line to fit, so words after the range, a digit in the name or a missing space
  // after the comma keep a field from being read. Static, so the pattern is built once.
  static const std::regex field(" *(int|long long|double) ([a-z_]+) = ([0-9.e+-]+); *"
                                "// *([\\[(])([^,]+), ([^\\])]+)([\\])]) *");
  std::vector<DeclaredField> fields;
  for (std::string line; std::getline(body, line);) {
    std::smatch found;
    if (!std::regex_match(line, found, field)) {
      // Blank lines, plain comments and the struct's opening line have no equals sign and are
      // passed over. A line that has one but does not fit the pattern fails the test, so that a
      // field written in another layout cannot drop out of the comparison unnoticed.
      EXPECT_TRUE(line.find('=') == std::string::npos) << "a field not read: " << line;
      continue;
    }
    fields.push_back({found[1], found[2], NumberOf(found[3]), found[4] == "(",
                      NumberOf(found[5]), NumberOf(found[6]), found[7] == ")"});
  }
  return fields;
}

// Maps a record's type to the C++ type of its field. Sizes are long long like other large whole
// numbers, since they are held as a count of bytes.
const char* TypeName(OptionType type) {
  switch (type) {
    case OptionType::kInt:
      return "int";
    case OptionType::kLongLong:
    case OptionType::kBytes:
      return "long long";
    case OptionType::kDouble:
      return "double";
    // Leaves the switch for the return below it. With no default case, a compiler that checks
    // switches over enums can point out an enumerator added later.
    case OptionType::kPath:
      break;
  }
  return "std::string";
}

// Looks a record up for tests that need a reference. An unknown name records a failure and yields
// the table's first record, so the caller goes on without following a null pointer. This needs a
// table that is not empty. EXPECT is used because the ASSERT macros return without a value, which
// this return type does not allow.
const OptionRecord& Find(const std::string& name) {
  const OptionRecord* record = covsolve::FindOption(name);
  EXPECT_NE(record, nullptr) << name;
  return record != nullptr ? *record : *covsolve::OptionTable().begin();
}

// Every field of Advanced has its record, in the order declared, of its
// type, with its default and the range its comment gives.
TEST(OptionTable, TheAdvancedRecordsAreTheFieldsOfAdvancedWithTheirRanges) {
  const std::vector<DeclaredField> fields = AdvancedAsDeclared();
  // Guards against a parse that reads too little: two empty lists would otherwise agree with each
  // other and the test would pass without checking anything.
  ASSERT_GT(fields.size(), 40u);
  // Holds pointers into the table, so the records must outlive the loop that collects them.
  std::vector<const OptionRecord*> advanced;
  for (const OptionRecord& record : covsolve::OptionTable()) {
    if (record.advanced) advanced.push_back(&record);
  }
  // Must hold before the loop, which uses one index for both lists. Pairing by position also makes
  // the order of the records part of what is checked.
  ASSERT_EQ(advanced.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); i++) {
    const DeclaredField& field = fields[i];
    const OptionRecord& record = *advanced[i];
    SCOPED_TRACE(field.name);
    EXPECT_EQ(record.name, field.name);
    EXPECT_EQ(TypeName(record.type), field.type);
    // Compared as numbers because the spellings may differ: 1e-6 and "0.000001" read as the same
    // double. Both sides go through std::stod, so exact equality is right.
    EXPECT_EQ(std::stod(covsolve::OptionDefault(record)), field.value);
    if (record.type == OptionType::kDouble) {
      EXPECT_EQ(record.least, field.least);
      EXPECT_EQ(record.least_open, field.least_open);
      EXPECT_EQ(record.most, field.most);
      EXPECT_EQ(record.most_open, field.most_open);
    } else {
      // Whole ranges are kept with both ends included, in least_whole and most_whole, so a round
      // bracket in the header has no counterpart in the record and counts as a failure.
      EXPECT_FALSE(field.least_open || field.most_open);
      // The bounds were parsed as doubles, which hold whole numbers exactly up to 2^53, so one
      // such as 10^7 survives the conversion unchanged.
      EXPECT_EQ(record.least_whole, static_cast<long long>(field.least));
      EXPECT_EQ(record.most_whole, static_cast<long long>(field.most));
    }
  }
}

// A value that SetOption takes for `record`, other than its default.
std::string OtherValue(const OptionRecord& record) {
  switch (record.type) {
    case OptionType::kInt:
    case OptionType::kLongLong:
      // The low end of the range, unless that is the default, and then the high end. For threads
      // (default 0, range 0 to 4096) this gives "4096"; for root_iterations (default 3000, from 1)
      // it gives "1".
      return std::to_string(covsolve::OptionDefault(record) == std::to_string(record.least_whole)
                                ? record.most_whole
                                : record.least_whole);
    case OptionType::kDouble:
      // Rests on closed decimal ranges starting at 0 and on open ones containing 0.125, with
      // neither being the default. Both values print back exactly as written, which the caller
      // compares; 0.125 is a power of two and so exact as a double.
      return record.least_open ? "0.125" : "0";
    case OptionType::kBytes:
      // Above the least size of 1M, and shown back in the same form, since 3 * 2^20 bytes divide
      // by 1M but not by 1G.
      return "3M";
    case OptionType::kPath:
      break;
  }
  return "other.ck";
}

// Each record reads and writes a field of its own, whose default it gives
// back as text that it takes again; whole ranges fit their field's type;
// names are distinct.
TEST(OptionTable, EachRecordSetsItsOwnFieldAndTakesItsDefaultBack) {
  // Stays untouched, as the reference for the fields that a set must leave alone.
  const covsolve::Options defaults;
  for (const OptionRecord& record : covsolve::OptionTable()) {
    SCOPED_TRACE(record.name);
    // Comparing addresses also shows up repeated names: a lookup by name gives one record, so the
    // other record of that name would fail here.
    EXPECT_EQ(covsolve::FindOption(record.name), &record);
    if (record.type == OptionType::kInt) {
      EXPECT_LE(record.most_whole, INT_MAX);
    }
    std::string fault;
    const std::string shown_default = covsolve::OptionDefault(record);
    // A default such as the "none" of time_limit is a word for having no value, not text that the
    // option takes, so there is nothing to feed back.
    if (!record.none_by_default) {
      covsolve::Options options;
      EXPECT_TRUE(covsolve::SetOption(record, shown_default, &options, &fault)) << fault;
      EXPECT_EQ(covsolve::OptionValue(record, options), shown_default);
    }
    // A fresh object, so that the comparisons below see the effect of this one set alone.
    covsolve::Options options;
    const std::string other = OtherValue(record);
    // Stops the test on a refusal, because with the field still at its default the loop below
    // would prove nothing.
    ASSERT_TRUE(covsolve::SetOption(record, other, &options, &fault)) << other << ": " << fault;
    EXPECT_EQ(covsolve::OptionValue(record, options), other);
    // Compares the other records with their defaults after this one was set. If two records shared
    // a field, the second would show the changed value here. That works because OtherValue differs
    // from the default.
    for (const OptionRecord& each : covsolve::OptionTable()) {
      if (&each == &record) continue;
      EXPECT_EQ(covsolve::OptionValue(each, options), covsolve::OptionValue(each, defaults))
          << each.name;
    }
  }
}

// The options set by value are the fields of Options of their names, in
// the order Options declares them.
TEST(OptionTable, TheOptionsSetByValueAreTheFieldsOfTheirNames) {
  std::vector<std::string> names;
  for (const OptionRecord& record : covsolve::OptionTable()) {
    if (!record.advanced) names.push_back(record.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"threads", "time_limit", "node_limit", "checkpoint",
                                              "checkpoint_every", "resume", "memory_limit",
                                              "node_dir"}));
  // One object takes all the settings, and the fields are then read directly in C++ instead of
  // through OptionValue. A record tied to the wrong field is thus caught even if it reads and
  // writes that field consistently.
  covsolve::Options options;
  std::string fault;
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"threads", "7"},
           {"time_limit", "2.5"},
           {"node_limit", "11"},
           {"checkpoint", "a.ck"},
           {"checkpoint_every", "3"},
           {"resume", "b.ck"},
           {"memory_limit", "2.5G"},
           {"node_dir", "nodes"}}) {
    EXPECT_TRUE(covsolve::SetOption(Find(name), text, &options, &fault)) << name << ": " << fault;
  }
  EXPECT_EQ(options.threads, 7);
  EXPECT_EQ(options.time_limit, 2.5);
  EXPECT_EQ(options.node_limit, 11);
  EXPECT_EQ(options.checkpoint, "a.ck");
  EXPECT_EQ(options.checkpoint_every, 3.0);
  EXPECT_EQ(options.resume, "b.ck");
  // 2.5 * 2^30 is 5 * 2^29, or 2684354560 bytes. The LL suffix is needed because that does not fit
  // a 32-bit int.
  EXPECT_EQ(options.memory_limit, 5LL << 29);
  EXPECT_EQ(options.node_dir, "nodes");
}

// Checks the wording built from a record's bounds: an open low end reads "above", an open high end
// "below", and a range without a high end "or more". The messages in the tests below contain these
// same phrases.
TEST(OptionTable, RangesAndDefaultsInWords) {
  const struct {
    const char* name;
    const char* range;
    // Small decimals are written out in full, "0.0000001" and not "1e-7", which matters because
    // text with an exponent is refused: a default shown that way could not be typed back in.
    const char* shown_default;
  } cases[] = {
      {"threads", "a whole number from 0 to 4096", "0"},
      {"time_limit", "a decimal number, 0 or more", "none"},
      {"node_limit", "a whole number, 0 or more", "none"},
      {"checkpoint", "a name, not empty and without a NUL byte", "none"},
      {"checkpoint_every", "a decimal number above 0", "60"},
      {"root_iterations", "a whole number from 1 to 10000000", "3000"},
      {"root_step_factor", "a decimal number above 0, at most 100", "2"},
      {"whole_tolerance", "a decimal number from 0, below 0.5", "0.000001"},
      {"lp_pricing_tolerance", "a decimal number from 0 to 1", "0.0000001"},
      {"most_symmetry_work", "a decimal number from 0 to 1000000000000000000", "1000000000"},
      {"helper_poll_seconds", "a decimal number above 0, at most 60", "0.002"},
      {"memory_limit", "a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G)", "auto"},
      {"node_dir", "a name, not empty and without a NUL byte", "$TMPDIR, else /tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(covsolve::OptionRange(Find(c.name)), c.range);
    EXPECT_EQ(covsolve::OptionDefault(Find(c.name)), c.shown_default);
  }
  // Names must match exactly, so a hyphen does not stand for an underscore. The struct that groups
  // the advanced fields is not an option itself.
  EXPECT_EQ(covsolve::FindOption("root-iterations"), nullptr);
  EXPECT_EQ(covsolve::FindOption("advanced"), nullptr);
}

// Text as a command line gives it: taken (the value it then shows), or
// turned down with the one form of message.
TEST(OptionTable, TextIsTakenWithinTheRangeAndTurnedDownWithOneMessageForm) {
  const struct {
    const char* name;
    // A std::string, not a character pointer, because one case has a NUL byte in the middle and
    // its length must be carried along.
    std::string text;
    const char* value;  // OptionValue after the text is taken; null: turned down
    const char* fault;
  } cases[] = {
      {"time_limit", "2.5", "2.5", ""},
      {"time_limit", ".5", "0.5", ""},
      {"time_limit", "0", "0", ""},
      {"time_limit", "-1", nullptr,
       "\"-1\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", "1e3", nullptr,
       "\"1e3\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", "inf", nullptr,
       "\"inf\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", "1.2.3", nullptr,
       "\"1.2.3\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", "", nullptr, "\"\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", " 1", nullptr,
       "\" 1\" is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", "\x1b[2J", nullptr,
       "\"\\x1B[2J\" is not a number of seconds (a decimal number, 0 or more)"},
      {"node_limit", "9223372036854775807", "9223372036854775807", ""},
      {"node_limit", "9223372036854775808", nullptr,
       "\"9223372036854775808\" is not a number of nodes (a whole number, 0 or more)"},
      {"node_limit", "1.5", nullptr,
       "\"1.5\" is not a number of nodes (a whole number, 0 or more)"},
      {"node_limit", "+3", nullptr, "\"+3\" is not a number of nodes (a whole number, 0 or more)"},
      {"threads", "4096", "4096", ""},
      {"threads", "4097", nullptr,
       "\"4097\" is not a number of threads (a whole number from 0 to 4096)"},
      {"threads", "-2", nullptr,
       "\"-2\" is not a number of threads (a whole number from 0 to 4096)"},
      {"checkpoint_every", "0", nullptr,
       "\"0\" is not a number of seconds (a decimal number above 0)"},
      {"checkpoint_every", "0.001", "0.001", ""},
      {"checkpoint", "run.ck", "run.ck", ""},
      {"resume", "", nullptr, "\"\" is not a file name (a name, not empty and without a NUL byte)"},
      {"resume", std::string("a\0b", 3), nullptr,
       "\"a\\x00b\" is not a file name (a name, not empty and without a NUL byte)"},
      {"root_iterations", "1", "1", ""},
      {"root_iterations", "0", nullptr, "\"0\" is not a whole number from 1 to 10000000"},
      {"root_iterations", "10000001", nullptr,
       "\"10000001\" is not a whole number from 1 to 10000000"},
      {"root_iterations", "3000.0", nullptr, "\"3000.0\" is not a whole number from 1 to 10000000"},
      {"root_step_factor", "100", "100", ""},
      {"root_step_factor", "0", nullptr,
       "\"0\" is not a decimal number above 0, at most 100"},
      {"root_step_factor", "100.5", nullptr,
       "\"100.5\" is not a decimal number above 0, at most 100"},
      {"whole_tolerance", "0", "0", ""},
      {"whole_tolerance", "0.5", nullptr, "\"0.5\" is not a decimal number from 0, below 0.5"},
      {"lp_pricing_tolerance", "0.0000001", "0.0000001", ""},
      // Sizes: a unit's letter either case, a decimal number before it,
      // rounded down to whole bytes; shown in the largest unit that
      // divides them.
      {"memory_limit", "4G", "4G", ""},
      {"memory_limit", "4g", "4G", ""},
      {"memory_limit", "2.5G", "2560M", ""},
      {"memory_limit", "1048576", "1M", ""},
      {"memory_limit", "1048577", "1048577", ""},
      {"memory_limit", "0.5T", "512G", ""},
      {"memory_limit", "1.0000001K", nullptr, "\"1.0000001K\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
      {"memory_limit", "1048575", nullptr, "\"1048575\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
      {"memory_limit", "4GB", nullptr, "\"4GB\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
      {"memory_limit", "G", nullptr, "\"G\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
      {"memory_limit", "-4G", nullptr, "\"-4G\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
      {"memory_limit", "9000000T", nullptr, "\"9000000T\" is not a size (a size from 1M: bytes, or K, M, G or T of them (500M, 2.5G))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    const OptionRecord& record = Find(c.name);
    covsolve::Options options;
    // Taken from untouched options, to show after a refusal that the field was not written before
    // the fault was found.
    const std::string before = covsolve::OptionValue(record, options);
    std::string fault;
    // Sizes are judged after conversion to bytes: "1.0000001K" rounds down to 1024, below the
    // least of 1048576, and "9000000T" is about 9.9 * 10^18, more than a long long holds. Both are
    // refused.
    const bool taken = covsolve::SetOption(record, c.text, &options, &fault);
    EXPECT_EQ(taken, c.value != nullptr);
    if (taken) {
      // The value shown need not be the text given: "2.5G" is 2684354560 bytes, which 1G does not
      // divide but 1M does, 2560 times, so it reads "2560M".
      EXPECT_EQ(covsolve::OptionValue(record, options), c.value);
    } else {
      // The whole message is compared, including how it shows control bytes: an escape byte comes
      // out as \x1B and a NUL as \x00.
      EXPECT_EQ(fault, c.fault);
      EXPECT_EQ(covsolve::OptionValue(record, options), before);
    }
  }
}

covsolve::OptionNumber Whole(long long value) {
  covsolve::OptionNumber number;
  number.whole = true;
  number.integer = value;
  return number;
}

// Leaves the whole flag at its default, which marks the number as a decimal one. The kind decides,
// not the value: Real(2.0) is refused for node_limit although 2.0 has no fraction.
covsolve::OptionNumber Real(double value) {
  covsolve::OptionNumber number;
  number.real = value;
  return number;
}

// Numbers as the Python module gives them: a whole option takes whole
// numbers alone, a decimal one both kinds, a name neither.
TEST(OptionTable, NumbersAreTakenByKindAndRangeWithTheSameMessages) {
  // NaN compares false with any bound and infinity is not below 0, so a plain test for "less than
  // the least" would let both through. The time_limit cases ask for their refusal.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    covsolve::OptionNumber number;
    // The number as the caller would write it. The message repeats it without the quotation marks
    // that refused text gets: -1 here, "-1" in the test above.
    const char* shown;
    const char* value;  // null: turned down
    const char* fault;
  } cases[] = {
      {"time_limit", Whole(3), "3", "3", ""},
      {"time_limit", Real(0.25), "0.25", "0.25", ""},
      {"time_limit", Whole(-1), "-1", nullptr,
       "-1 is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", Real(nan), "nan", nullptr,
       "nan is not a number of seconds (a decimal number, 0 or more)"},
      {"time_limit", Real(inf), "inf", nullptr,
       "inf is not a number of seconds (a decimal number, 0 or more)"},
      {"node_limit", Whole(LLONG_MAX), "9223372036854775807", "9223372036854775807", ""},
      {"node_limit", Real(2.0), "2.0", nullptr,
       "2.0 is not a number of nodes (a whole number, 0 or more)"},
      {"threads", Whole(4097), "4097", nullptr,
       "4097 is not a number of threads (a whole number from 0 to 4096)"},
      {"son_iterations", Whole(7), "7", "7", ""},
      {"least_gain", Whole(1), "1", "1", ""},
      {"least_gain", Whole(0), "0", nullptr, "0 is not a decimal number above 0, at most 1"},
      {"checkpoint", Whole(1), "1", nullptr,
       "1 is not a file name (a name, not empty and without a NUL byte)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.shown);
    const OptionRecord& record = Find(c.name);
    covsolve::Options options;
    const std::string before = covsolve::OptionValue(record, options);
    std::string fault;
    // The overload for numbers takes the shown text besides the value, since the fault is worded
    // from it.
    const bool taken = covsolve::SetOption(record, c.number, c.shown, &options, &fault);
    EXPECT_EQ(taken, c.value != nullptr);
    if (taken) {
      EXPECT_EQ(covsolve::OptionValue(record, options), c.value);
    } else {
      EXPECT_EQ(fault, c.fault);
      // As with text, a refused number must leave the option as it was.
      EXPECT_EQ(covsolve::OptionValue(record, options), before);
    }
  }
}

}  // namespace
