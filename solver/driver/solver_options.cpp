#include "driver/solver_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "covsolve/option_table.h"
#include "problem/quoted_text.h"

namespace {

// One of the command line's own options, in the shape of the library's
// covsolve::OptionRecord: its name, what a value is and which values it
// takes, its default and its help, and the one way its value comes in.
struct CommandOption {
  const char* name;          // "--format"
  const char* alias;         // "-h", or null
  const char* value_name;    // how the usage writes its value: "FORMAT"; null: a flag
  const char* meaning;       // what a value is, for messages: "a format"
  const char* range;         // the values it takes, for messages
  const char* default_text;  // shown in the usage; null: none shown
  const char* help;
  ParseOutcome outcome;      // what giving it asks: kRun, or to print a text and end
  bool sets_search;          // it sets the search's options, which --classic does not take
  // Takes the value (null for a flag) into *line. False, with *fault the
  // whole message, for a value it does not take.
  bool (*take)(const char* value, CommandLine* line, std::string* fault);
};

// Every usage error is this one line, which ends with where to look.
void UsageError(const std::string& text) {
  std::fprintf(stderr, "covsolve: %s (covsolve --help shows the usage)\n", text.c_str());
}

// A value of the command line, shown in a message: in double quotes, and
// quoted the way file bytes are, so an argument cannot drive the terminal.
std::string Quote(const std::string& value) {
  TQuotedText quoted;
  StartQuote(&quoted);
  QuoteBytes(&quoted, value.data(), value.size());
  return std::string("\"") + quoted.Text + "\"";
}

// The message for a value that an option does not take, in the form the
// library's table gives its own: the option, the value, and why.
std::string ValueFault(const CommandOption& option, const char* value) {
  return std::string(option.name) + " " + Quote(value) + " is not " + option.meaning + " (" +
         option.range + ")";
}

bool TakeFormat(const char* value, CommandLine* line, std::string* fault);
bool TakeSolutions(const char* value, CommandLine* line, std::string* fault);
bool TakeAdvanced(const char* value, CommandLine* line, std::string* fault);

bool TakeNothing(const char*, CommandLine*, std::string*) { return true; }

const CommandOption kCommandOptions[] = {
    {"--format", nullptr, "FORMAT", "a format", "auto, row, rail or steiner", "auto",
     "the files' format: auto tells it from the content; row is OR-Library's, rail crew "
     "scheduling's (column by column), steiner Steiner triple covering's; gzip is read in each",
     ParseOutcome::kRun, false, &TakeFormat},
    {"--solutions", nullptr, "DIR", "a folder name", "a name, not empty", nullptr,
     "write the cover of each instance NAME.txt to DIR/NAME.sol (DIR must exist): the cost, then "
     "the columns from 1, ascending",
     ParseOutcome::kRun, false, &TakeSolutions},
    {"--quiet", nullptr, nullptr, nullptr, nullptr, nullptr, "no progress line on standard error",
     ParseOutcome::kRun, false,
     [](const char*, CommandLine* line, std::string*) {
       line->quiet = true;
       return true;
     }},
    {"--log", nullptr, nullptr, nullptr, nullptr, nullptr,
     "progress as lines (one each second) on standard error, terminal or not",
     ParseOutcome::kRun, false,
     [](const char*, CommandLine* line, std::string*) {
       line->log = true;
       return true;
     }},
    {"--json", nullptr, nullptr, nullptr, nullptr, nullptr,
     "JSON Lines on standard output instead of the result blocks: one object per instance "
     "(\"type\":\"instance\"), then one for the total (\"type\":\"total\"), each on one line",
     ParseOutcome::kRun, false,
     [](const char*, CommandLine* line, std::string*) {
       line->json = true;
       return true;
     }},
    {"--classic", nullptr, nullptr, nullptr, nullptr, nullptr,
     "the batch's search and bounding, with its three lines per son; none of the search's "
     "options above, nor --advanced, --log or --json",
     ParseOutcome::kRun, false,
     [](const char*, CommandLine* line, std::string*) {
       line->classic = true;
       return true;
     }},
    {"--advanced", nullptr, "NAME=VALUE", "an advanced setting",
     "NAME=VALUE; covsolve --help-advanced lists them", nullptr,
     "set one of the method's settings, for trying values other than the measured defaults; "
     "given once for each (covsolve --help-advanced lists them)",
     ParseOutcome::kRun, true, &TakeAdvanced},
    {"--help-advanced", nullptr, nullptr, nullptr, nullptr, nullptr,
     "the method's settings, with their ranges and defaults", ParseOutcome::kHelpAdvanced,
     false, &TakeNothing},
    {"--help", "-h", nullptr, nullptr, nullptr, nullptr, "this text", ParseOutcome::kHelp,
     false, &TakeNothing},
    {"--version", nullptr, nullptr, nullptr, nullptr, nullptr, "the version",
     ParseOutcome::kVersion, false, &TakeNothing},
};

const CommandOption* FindCommandOption(const std::string& name) {
  for (const CommandOption& option : kCommandOptions) {
    if (name == option.name || (option.alias != nullptr && name == option.alias)) return &option;
  }
  return nullptr;
}

bool TakeFormat(const char* value, CommandLine* line, std::string* fault) {
  try {
    line->format = covsolve::ParseFormat(value);
  } catch (const covsolve::Error&) {
    *fault = ValueFault(*FindCommandOption("--format"), value);
    return false;
  }
  return true;
}

bool TakeSolutions(const char* value, CommandLine* line, std::string* fault) {
  if (*value == '\0') {
    *fault = ValueFault(*FindCommandOption("--solutions"), value);
    return false;
  }
  line->solutions = value;
  return true;
}

// "NAME=VALUE": the advanced setting NAME, set to VALUE by its record.
bool TakeAdvanced(const char* value, CommandLine* line, std::string* fault) {
  const char* equals = std::strchr(value, '=');
  const std::string name = equals == nullptr ? std::string(value) : std::string(value, equals);
  const covsolve::OptionRecord* record = covsolve::FindOption(name);
  if (equals == nullptr || record == nullptr || !record->advanced) {
    *fault = ValueFault(*FindCommandOption("--advanced"), value);
    return false;
  }
  if (!covsolve::SetOption(*record, equals + 1, &line->options, fault)) {
    *fault = "--advanced " + name + " " + *fault;
    return false;
  }
  return true;
}

// The command line's name of one of the library's options: "--" and its
// name, with '-' for '_' ("--time-limit").
std::string CommandName(const covsolve::OptionRecord& record) {
  std::string name = std::string("--") + record.name;
  for (char& at : name) {
    if (at == '_') at = '-';
  }
  return name;
}

// The library's option that the command line names `name`: one set by
// value (the advanced settings come through --advanced), or null.
const covsolve::OptionRecord* FindSearchOption(const std::string& name) {
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    if (!record.advanced && CommandName(record) == name) return &record;
  }
  return nullptr;
}

// The parse so far: the command line, and the first of the search's
// options given, for --classic, which takes none.
struct ParseState {
  CommandLine* line;
  std::string search_option;  // as the command line names it; "": none given
};

// Takes the value of one of the library's options set by value into the
// command line's Options; false after the usage error.
bool TakeSearchValue(const covsolve::OptionRecord& record, const std::string& name,
                     const char* value, ParseState* state) {
  std::string fault;
  if (!covsolve::SetOption(record, value, &state->line->options, &fault)) {
    UsageError(name + " " + fault);
    return false;
  }
  return true;
}

// Takes the option argv[*at], and its value, which may be the next argument
// (*at then moves on to it). kRun: the parse goes on.
ParseOutcome TakeOption(int argc, char** argv, int* at, ParseState* state) {
  const char* argument = argv[*at];
  const char* equals = std::strchr(argument, '=');
  const std::string name =
      equals == nullptr ? std::string(argument) : std::string(argument, equals);
  const char* value = equals == nullptr ? nullptr : equals + 1;
  const CommandOption* own = FindCommandOption(name);
  const covsolve::OptionRecord* search = own == nullptr ? FindSearchOption(name) : nullptr;
  if (own == nullptr && search == nullptr) {
    UsageError("unknown option " + Quote(argument));
    return ParseOutcome::kUsageError;
  }
  const bool flag = own != nullptr && own->value_name == nullptr;
  if (flag && value != nullptr) {
    UsageError(name + " takes no value");
    return ParseOutcome::kUsageError;
  }
  if (!flag && value == nullptr) {
    if (*at + 1 >= argc) {
      UsageError(name + " needs a value");
      return ParseOutcome::kUsageError;
    }
    value = argv[++*at];
  }
  if (search != nullptr) {
    if (!TakeSearchValue(*search, name, value, state)) return ParseOutcome::kUsageError;
  } else {
    std::string fault;
    if (!own->take(value, state->line, &fault)) {
      UsageError(fault);
      return ParseOutcome::kUsageError;
    }
  }
  const bool sets_search = search != nullptr || own->sets_search;
  if (sets_search && state->search_option.empty()) state->search_option = name;
  return own != nullptr ? own->outcome : ParseOutcome::kRun;
}

// Options that cannot go together, and a command line without a file.
// The search's options are the library's, which the batch's search does not
// take; its progress is its three lines per son, printed on standard
// output, where they would break the JSON lines.
bool OptionsAgree(const ParseState& state) {
  const CommandLine& line = *state.line;
  if (line.quiet && line.log) {
    UsageError("--quiet and --log cannot be used together");
    return false;
  }
  const std::string not_classic = !state.search_option.empty() ? state.search_option
                                  : line.log                    ? "--log"
                                  : line.json                   ? "--json"
                                                                : "";
  if (line.classic && !not_classic.empty()) {
    UsageError(not_classic + " is not available with --classic");
    return false;
  }
  if (line.files.empty()) {
    UsageError("no instance file named");
    return false;
  }
  if ((!line.options.checkpoint.empty() || !line.options.resume.empty()) && line.files.size() > 1) {
    UsageError("--checkpoint and --resume take one instance file, not " +
               std::to_string(line.files.size()));
    return false;
  }
  return true;
}

// The usage's layout: an option and its value's name from the third
// column, its help from kHelpColumn (on the next line when the option
// leaves no room), wrapped within kLineWidth.
constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kLineWidth = 90;

void PrintEntry(const std::string& left, const std::string& help, std::size_t column) {
  std::string line = "  " + left;
  if (line.size() + 2 > column) {
    std::printf("%s\n", line.c_str());
    line.clear();
  }
  line.resize(column, ' ');
  bool first = true;
  for (std::size_t at = 0; at < help.size();) {
    std::size_t end = help.find(' ', at);
    if (end == std::string::npos) end = help.size();
    const std::string word = help.substr(at, end - at);
    if (!first && line.size() + 1 + word.size() > kLineWidth) {
      std::printf("%s\n", line.c_str());
      line.assign(column, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    at = end + 1;
  }
  std::printf("%s\n", line.c_str());
}

// A library option's help, with its range (for a number) and its default.
std::string SearchHelp(const covsolve::OptionRecord& record, const covsolve::Options& defaults) {
  const std::string shown_default = covsolve::OptionValue(record, defaults);
  if (record.type == covsolve::OptionType::kPath) {
    return std::string(record.help) + " (default " + shown_default + ")";
  }
  return std::string(record.help) + " (" + covsolve::OptionRange(record) + "; default " +
         shown_default + ")";
}

std::string CommandHelp(const CommandOption& option) {
  if (option.default_text == nullptr) return option.help;
  return std::string(option.help) + " (default " + option.default_text + ")";
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv, const covsolve::Options& defaults,
                              CommandLine* line) {
  *line = CommandLine{};
  line->options = defaults;
  ParseState state = {line, ""};
  bool options_ended = false;
  ParseOutcome asked = ParseOutcome::kRun;
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    // A lone "-" is a file's name, as it is to most programs.
    if (options_ended || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
      line->files.push_back(argv[i]);
    } else if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else {
      asked = TakeOption(argc, argv, &i, &state);
      if (asked != ParseOutcome::kRun) return asked;
    }
  }
  return OptionsAgree(state) ? ParseOutcome::kRun : ParseOutcome::kUsageError;
}

void PrintUsage(Program program, const covsolve::Options& defaults) {
  if (program == Program::kCovsolveMpi) {
    std::fputs(
        "usage: mpirun -np K covsolve-mpi [options] FILE...\n"
        "\n"
        "Solves each instance file as covsolve does, with each search spread over\n"
        "the K ranks of an MPI job: rank 0 searches (on one thread unless --threads\n"
        "says otherwise), keeps the best cover, the bound and the checkpoints, and\n"
        "prints the results; the other ranks expand the nodes it sends them.\n"
        "The options, results and exit statuses are covsolve's, but --classic,\n"
        "which searches in one process.\n"
        "\n",
        stdout);
  } else {
    std::fputs(
        "usage: covsolve [options] FILE...\n"
        "       covsolve            (no arguments: the batch over scp41.txt ... scp45.txt)\n"
        "\n"
        "Solves each instance file to proven optimality, one after the other, and\n"
        "prints a result block for each (and a total line after several files),\n"
        "or with --json one JSON line for each and a total line.\n"
        "\n",
        stdout);
  }
  std::fputs("options:\n", stdout);
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    if (record.advanced) continue;
    PrintEntry(CommandName(record) + " " + record.value_name, SearchHelp(record, defaults),
               kHelpColumn);
  }
  for (const CommandOption& option : kCommandOptions) {
    std::string left = option.name;
    if (option.alias != nullptr) left = left + ", " + option.alias;
    if (option.value_name != nullptr) left = left + " " + option.value_name;
    PrintEntry(left, CommandHelp(option), kHelpColumn);
  }
  PrintEntry("--", "what follows is a file, even when it starts with '-'", kHelpColumn);
  std::fputs(
      "\n"
      "--checkpoint and --resume take one instance file.\n"
      "\n"
      "exit status:\n"
      "  0    every instance solved to optimality or proved to have no cover\n"
      "  1    a file could not be read, a cover file or the results could not be\n"
      "       written, or a cover failed its check (the other files are still solved)\n"
      "  2    usage error, or a checkpoint to resume from that does not fit: nothing solved\n"
      "  3    some instance stopped at the time or node limit\n"
      "  130  interrupted (Ctrl-C): the instance in progress is reported and its\n"
      "       cover file written; the files after it are not solved (SIGTERM: 143,\n"
      "       SIGHUP: 129)\n"
      "  (when several apply: the signal's, then 2, then 1, then 3)\n",
      stdout);
}

void PrintAdvancedUsage() {
  std::fputs(
      "usage: covsolve --advanced NAME=VALUE [--advanced NAME=VALUE ...] [options] FILE...\n"
      "\n"
      "The method's settings, for trying values other than the defaults, which\n"
      "measurement chose (docs/design.md says how, under each setting's name).\n"
      "Every value within a setting's range gives correct results; only the\n"
      "search's speed changes.\n"
      "\n",
      stdout);
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    if (!record.advanced) continue;
    PrintEntry(std::string(record.name) + "=" + record.value_name,
               std::string(record.help) + " (" + covsolve::OptionRange(record) + "; default " +
                   covsolve::OptionDefault(record) + ")",
               kHelpColumn + 12);
  }
}
