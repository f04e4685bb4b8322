#include "driver/solver_options.h"

#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "problem/quoted_text.h"

namespace {

// A sane ceiling for --threads: far above any machine's cores.
constexpr int kMostThreads = 4096;

// A value of the command line, shown in a message: quoted the way file
// bytes are, so an argument cannot drive the terminal.
TQuotedText Quote(const char* value) {
  TQuotedText quoted;
  StartQuote(&quoted);
  QuoteBytes(&quoted, value, std::strlen(value));
  return quoted;
}

// Every usage error is this one line, which ends with where to look.
__attribute__((format(printf, 1, 2))) void UsageError(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "covsolve: %s (covsolve --help shows the usage)\n", text);
}

// A decimal number written plainly: digits with at most one point, at
// least one digit, nothing else. strtod alone would also take signs,
// blanks, "inf", "nan" and hexadecimal, none of which a user means here.
bool ParseSeconds(const char* text, double* seconds) {
  int digits = 0;
  int points = 0;
  for (const char* at = text; *at != '\0'; at++) {
    if (*at >= '0' && *at <= '9') {
      digits++;
    } else if (*at == '.') {
      points++;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  *seconds = std::strtod(text, nullptr);
  return std::isfinite(*seconds);
}

// A whole number of digits only, within long long.
bool ParseWholeNumber(const char* text, long long* number) {
  if (*text == '\0') return false;
  long long value = 0;
  for (const char* at = text; *at != '\0'; at++) {
    if (*at < '0' || *at > '9') return false;
    const int digit = *at - '0';
    if (value > (LLONG_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *number = value;
  return true;
}

enum class OptionKind { kFlag, kValue, kUnknown };

struct OptionName {
  const char* name;
  OptionKind kind;
};

constexpr OptionName kOptions[] = {
    {"--help", OptionKind::kFlag},         {"-h", OptionKind::kFlag},
    {"--version", OptionKind::kFlag},      {"--quiet", OptionKind::kFlag},
    {"--log", OptionKind::kFlag},          {"--classic", OptionKind::kFlag},
    {"--json", OptionKind::kFlag},
    {"--time-limit", OptionKind::kValue},  {"--node-limit", OptionKind::kValue},
    {"--solutions", OptionKind::kValue},   {"--format", OptionKind::kValue},
    {"--threads", OptionKind::kValue},     {"--checkpoint", OptionKind::kValue},
    {"--checkpoint-every", OptionKind::kValue}, {"--resume", OptionKind::kValue},
};

// Splits "--name=value" into its name (copied into `name`) and value.
const char* SplitValue(const char* argument, char* name, std::size_t room) {
  const char* equals = std::strchr(argument, '=');
  const std::size_t length = equals == nullptr ? std::strlen(argument)
                                               : static_cast<std::size_t>(equals - argument);
  if (length >= room) {
    name[0] = '\0';
    return nullptr;
  }
  std::memcpy(name, argument, length);
  name[length] = '\0';
  return equals == nullptr ? nullptr : equals + 1;
}

OptionKind KindOf(const char* name) {
  for (const OptionName& option : kOptions) {
    if (std::strcmp(option.name, name) == 0) return option.kind;
  }
  return OptionKind::kUnknown;
}

// A limit written with a minus sign, "-1" or "-0.5": said as such, since
// the reason is not the form of the number.
bool IsNegativeNumber(const char* value) {
  double ignored = 0.0;
  return value[0] == '-' && ParseSeconds(value + 1, &ignored);
}

// Takes a value option's value into `options`; false after a usage error.
bool TakeValue(const char* name, const char* value, CommandLine* options) {
  if (std::strcmp(name, "--format") == 0) {
    try {
      options->format = covsolve::ParseFormat(value);
    } catch (const covsolve::Error&) {
      UsageError("--format \"%s\" is not a format (auto, row, rail or steiner)", Quote(value).Text);
      return false;
    }
    return true;
  }
  if (std::strcmp(name, "--checkpoint") == 0 || std::strcmp(name, "--resume") == 0) {
    if (*value == '\0') {
      UsageError("%s needs a file name, not an empty one", name);
      return false;
    }
    (std::strcmp(name, "--checkpoint") == 0 ? options->checkpoint : options->resume) = value;
    return true;
  }
  if (std::strcmp(name, "--checkpoint-every") == 0) {
    if (IsNegativeNumber(value) || !ParseSeconds(value, &options->checkpoint_every) ||
        !(options->checkpoint_every > 0.0)) {
      UsageError("%s \"%s\" is not a number of seconds above 0", name, Quote(value).Text);
      return false;
    }
    return true;
  }
  const bool limit = std::strcmp(name, "--solutions") != 0 && std::strcmp(name, "--threads") != 0;
  if (limit && IsNegativeNumber(value)) {
    UsageError("%s %s: a limit cannot be negative", name, Quote(value).Text);
    return false;
  }
  if (std::strcmp(name, "--time-limit") == 0) {
    if (!ParseSeconds(value, &options->time_limit)) {
      UsageError("%s \"%s\" is not a number of seconds (a decimal number, 0 or more)", name,
                 Quote(value).Text);
      return false;
    }
  } else if (std::strcmp(name, "--threads") == 0) {
    long long threads = 0;
    if (!ParseWholeNumber(value, &threads) || threads > kMostThreads) {
      UsageError("%s \"%s\" is not a number of threads (a whole number from 0 to %d)", name,
                 Quote(value).Text, kMostThreads);
      return false;
    }
    options->threads = static_cast<int>(threads);
  } else if (std::strcmp(name, "--node-limit") == 0) {
    if (!ParseWholeNumber(value, &options->node_limit)) {
      UsageError("%s \"%s\" is not a number of nodes (a whole number, 0 or more)", name,
                 Quote(value).Text);
      return false;
    }
  } else {
    if (*value == '\0') {
      UsageError("%s needs a folder name, not an empty one", name);
      return false;
    }
    options->solutions = value;
  }
  return true;
}

// The parse so far: the options, and which limits were given (a limit
// given as its default value is still given).
struct ParseState {
  CommandLine* options;
  bool time_limit_given;
  bool node_limit_given;
  bool threads_given;
};

// Takes the option argv[*at], and its value, which may be the next argument
// (*at then moves on to it). kRun: the parse goes on.
ParseOutcome TakeOption(int argc, char** argv, int* at, ParseState* state) {
  const char* argument = argv[*at];
  char name[32];
  const char* value = SplitValue(argument, name, sizeof name);
  const OptionKind kind = KindOf(name);
  if (kind == OptionKind::kUnknown) {
    UsageError("unknown option \"%s\"", Quote(argument).Text);
    return ParseOutcome::kUsageError;
  }
  if (kind == OptionKind::kFlag) {
    if (value != nullptr) {
      UsageError("%s takes no value", name);
      return ParseOutcome::kUsageError;
    }
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
      return ParseOutcome::kHelp;
    }
    if (std::strcmp(name, "--version") == 0) return ParseOutcome::kVersion;
    if (std::strcmp(name, "--quiet") == 0) state->options->quiet = true;
    if (std::strcmp(name, "--log") == 0) state->options->log = true;
    if (std::strcmp(name, "--classic") == 0) state->options->classic = true;
    if (std::strcmp(name, "--json") == 0) state->options->json = true;
    return ParseOutcome::kRun;
  }
  if (value == nullptr) {
    if (*at + 1 >= argc) {
      UsageError("%s needs a value", name);
      return ParseOutcome::kUsageError;
    }
    value = argv[++*at];
  }
  if (!TakeValue(name, value, state->options)) return ParseOutcome::kUsageError;
  if (std::strcmp(name, "--time-limit") == 0) state->time_limit_given = true;
  if (std::strcmp(name, "--node-limit") == 0) state->node_limit_given = true;
  if (std::strcmp(name, "--threads") == 0) state->threads_given = true;
  return ParseOutcome::kRun;
}

// Options that cannot go together, and a command line without a file.
// The limits stop SolveCover; the batch's search has no such stop, and its
// progress is its three lines per son, printed on standard output, where
// they would break the JSON lines.
bool OptionsAgree(const ParseState& state) {
  const CommandLine& options = *state.options;
  if (options.quiet && options.log) {
    UsageError("--quiet and --log cannot be used together");
    return false;
  }
  const char* not_classic = state.time_limit_given   ? "--time-limit"
                            : state.node_limit_given ? "--node-limit"
                            : state.threads_given    ? "--threads"
                            : options.checkpoint     ? "--checkpoint"
                            : options.resume         ? "--resume"
                            : options.log            ? "--log"
                            : options.json           ? "--json"
                                                     : nullptr;
  if (options.classic && not_classic != nullptr) {
    UsageError("%s is not available with --classic", not_classic);
    return false;
  }
  if (options.files.empty()) {
    UsageError("no instance file named");
    return false;
  }
  if ((options.checkpoint != nullptr || options.resume != nullptr) && options.files.size() > 1) {
    UsageError("--checkpoint and --resume take one instance file, not %zu",
               options.files.size());
    return false;
  }
  return true;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv, CommandLine* options) {
  *options = CommandLine{};
  ParseState state = {options, false, false, false};
  bool options_ended = false;
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    // A lone "-" is a file's name, as it is to most programs.
    if (options_ended || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
      options->files.push_back(argv[i]);
    } else if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else {
      const ParseOutcome taken = TakeOption(argc, argv, &i, &state);
      if (taken != ParseOutcome::kRun) return taken;
    }
  }
  return OptionsAgree(state) ? ParseOutcome::kRun : ParseOutcome::kUsageError;
}

void PrintUsage(Program program) {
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
  std::fputs(
      "options:\n"
      "  --time-limit SECONDS  stop each instance's search after SECONDS (a decimal number\n"
      "                        >= 0) and report the best cover and bound found\n"
      "  --node-limit N        stop each instance after N nodes bounded (a whole number >= 0)\n"
      "  --threads N           search on N threads (0, the default: as many as the cores\n"
      "                        this process may use; 1: the same search from run to run)\n"
      "  --format FORMAT       the files' format: auto (the default: told from the content),\n"
      "                        row (OR-Library), rail (crew scheduling, column by column)\n"
      "                        or steiner (Steiner triple covering); gzip is read in each\n"
      "  --checkpoint FILE     write the search's state to FILE every --checkpoint-every\n"
      "                        seconds and at its end, whole or not at all; one instance file\n"
      "  --checkpoint-every SECONDS\n"
      "                        the time between checkpoints (a decimal number > 0; 60)\n"
      "  --resume FILE         go on from the checkpoint FILE (written for this instance)\n"
      "                        instead of from the root; one instance file\n"
      "  --solutions DIR       write the cover of each instance NAME.txt to DIR/NAME.sol\n"
      "                        (DIR must exist): the cost, then the columns from 1, ascending\n"
      "  --quiet               no progress line on standard error\n"
      "  --log                 progress as lines (one each second) on standard error,\n"
      "                        terminal or not\n"
      "  --json                JSON Lines on standard output instead of the result blocks:\n"
      "                        one object per instance (\"type\":\"instance\"), then one for\n"
      "                        the total (\"type\":\"total\"), each on one line\n"
      "  --classic             the batch's search and bounding, with its three lines per son;\n"
      "                        not with --time-limit, --node-limit, --log or --json\n"
      "  --help, -h            this text\n"
      "  --version             the version\n"
      "  --                    what follows is a file, even when it starts with '-'\n"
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
