// tool_options.cpp -- parse the command line of dtshost.
//
// The parser is the tool's own rather than the C library's getopt_long, so
// that every message is the same on every system and names the real reason.
#include "tool_options.h"

#include <cctype>
#include <cstring>

namespace dtshost {

namespace {

enum class Option {
  kFunction,
  kList,
  kCheck,
  kExplain,
  kCompare,
  kCsv,
  kDll,
  kTimeLimit,
  kStopAfter,
  kVersion,
  kHelp
};

// One row of the option table. takes_value decides how the parser reads on: when true, it uses the
// text after '=', the rest of a short cluster or the whole next argument; when false, a long
// option with '=' is refused.
struct KnownOption {
  const char* name;  // the long name, without "--"
  char short_name;   // 0 for none
  bool takes_value;
  Option option;
};

constexpr KnownOption kOptions[] = {
    {"function", 'f', true, Option::kFunction},
    {"list", 'l', false, Option::kList},
    {"check", 0, false, Option::kCheck},
    {"explain", 0, false, Option::kExplain},
    {"compare", 0, true, Option::kCompare},
    {"csv", 0, false, Option::kCsv},
    {"dll", 0, true, Option::kDll},
    {"time-limit", 0, true, Option::kTimeLimit},
    {"stop-after", 0, true, Option::kStopAfter},
    {"version", 0, false, Option::kVersion},
    {"help", 'h', false, Option::kHelp},
};

// "-999/01/01 ..." is a DateTimeString with a negative year, not an option.
bool IsNegativeYear(const std::string& argument) {
  // The size test comes first because "-" alone has no second character. The cast is needed
  // because isdigit is undefined for a negative char. Since such arguments are taken as texts, a
  // digit can never start a cluster of short options.
  return argument.size() > 1 && argument[0] == '-' &&
         std::isdigit(static_cast<unsigned char>(argument[1]));
}

// The long option that `name` names, exactly or as a prefix of one option
// only; nullptr with `error` set otherwise.
const KnownOption* LongOption(const std::string& name, std::string* error) {
  const KnownOption* found = nullptr;
  int matches = 0;
  std::string candidates;
  for (const KnownOption& known : kOptions) {
    // An exact name wins at once, so an option stays reachable even if its name is also the
    // beginning of another one.
    if (name == known.name) return &known;
    // Compares only as many characters as the user typed. With an empty name, as in "--=x", zero
    // characters are compared, so every row matches and the result is the ambiguity message.
    if (std::strncmp(known.name, name.c_str(), name.size()) == 0) {
      candidates += std::string(candidates.empty() ? "" : ", ") + "--" + known.name;
      found = &known;
      ++matches;
    }
  }
  if (matches == 1) return found;
  *error = matches == 0 ? "unknown option --" + name
                        : "option --" + name + " is ambiguous; it could be " + candidates;
  return nullptr;
}

// A whole number of seconds from 1 to `most` in `value`, leading zeros
// allowed; false for anything else.
bool ReadSeconds(const std::string& value, unsigned most, unsigned* seconds) {
  unsigned long read = 0;
  for (const char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    read = 10 * read + static_cast<unsigned long>(c - '0');
    if (read > most) return false;
  }
  if (read < 1) return false;
  *seconds = static_cast<unsigned>(read);
  return true;
}

bool SecondsOption(const char* name, const std::string& value, unsigned most, unsigned* seconds,
                   std::string* error) {
  if (ReadSeconds(value, most, seconds)) return true;
  *error = std::string("option --") + name + " needs a whole number of seconds from 1 to " +
           std::to_string(most) + ", not \"" + value + "\"";
  return false;
}

// Finds the row for one letter of a cluster, or nullptr. Unlike LongOption it writes no message;
// the caller does that, as it knows the letter.
const KnownOption* ShortOption(char name) {
  for (const KnownOption& known : kOptions) {
    // Rows without a letter hold 0, so the first test keeps a NUL character in an argument from
    // matching one of them.
    if (known.short_name != 0 && known.short_name == name) return &known;
  }
  return nullptr;
}

bool Apply(const KnownOption& known, const std::string& value, ToolOptions* options,
           std::string* error) {
  switch (known.option) {
    case Option::kFunction:
      options->functions.push_back(value);
      break;
    case Option::kList:
      options->list = true;
      break;
    case Option::kCheck:
      options->check = true;
      break;
    case Option::kExplain:
      options->explain = true;
      break;
    case Option::kCompare:
      if (value.empty()) {
        *error = "option --compare needs the path of the other copy, and the one given is empty";
        return false;
      }
      options->compare = value;
      break;
    case Option::kCsv:
      options->csv = true;
      break;
    case Option::kDll:
      // An unset variable in a script must not load the default library.
      if (value.empty()) {
        *error = "option --dll needs a path, and the one given is empty";
        return false;
      }
      options->dll = value;
      break;
    case Option::kTimeLimit:
      return SecondsOption(known.name, value, kLongestTimeLimit, &options->time_limit, error);
    case Option::kStopAfter:
      return SecondsOption(known.name, value, kLongestStopAfter, &options->stop_after, error);
    case Option::kVersion:
      options->version = true;
      break;
    case Option::kHelp:
      options->help = true;
      break;
  }
  return true;
}

// The modes that exclude each other and DateTimeStrings or functions.
bool CheckModes(const ToolOptions& options, std::string* error) {
  if (options.help || options.version) return true;
  const bool compares = !options.compare.empty();
  const int modes = options.list + options.check + options.explain + compares;
  if (modes > 1) {
    *error = "--list, --check, --explain and --compare are modes of their own; give one of them";
    return false;
  }
  const bool evaluates = !options.functions.empty() || !options.texts.empty() || options.read_input;
  if (options.list && evaluates) {
    *error = "--list lists the catalogue; it takes no function and no DateTimeString";
    return false;
  }
  if (options.check && (evaluates || options.csv)) {
    *error = "--check checks the library; it takes no function, no DateTimeString and no --csv";
    return false;
  }
  if (options.stop_after != 0 && !compares) {
    *error = "--stop-after bounds the time that --compare takes; give it with --compare";
    return false;
  }
  if (options.explain && (!options.functions.empty() || options.csv)) {
    *error = "--explain explains all three functions; it takes no --function and no --csv";
    return false;
  }
  if (compares && (!options.functions.empty() || options.csv)) {
    *error = "--compare compares all three functions; it takes no --function and no --csv";
    return false;
  }
  return true;
}

}  // namespace

bool ParseToolOptions(const std::vector<std::string>& arguments, ToolOptions* options,
                      std::string* error) {
  bool only_texts = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (only_texts || argument.size() < 2 || argument[0] != '-' || IsNegativeYear(argument)) {
      if (!only_texts && argument == "-") {
        options->read_input = true;
      } else {
        options->texts.push_back(argument);
      }
      continue;
    }
    if (argument == "--") {
      only_texts = true;
      continue;
    }
    if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      if (equals == 2) {
        *error = "\"" + argument + "\" names no option: a long option is --NAME or --NAME=VALUE";
        return false;
      }
      const KnownOption* known = LongOption(argument.substr(2, equals - 2), error);
      if (known == nullptr) return false;
      const std::string name = std::string("--") + known->name;
      std::string value;
      if (equals != std::string::npos) {
        if (!known->takes_value) {
          *error = "option " + name + " takes no value";
          return false;
        }
        value = argument.substr(equals + 1);
      } else if (known->takes_value) {
        if (i + 1 == arguments.size()) {
          *error = "option " + name + " needs a value";
          return false;
        }
        value = arguments[++i];
      }
      if (!Apply(*known, value, options, error)) return false;
      continue;
    }
    // A cluster of short options, -lh; the one that takes a value takes the
    // rest of the argument, or the next argument.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const KnownOption* known = ShortOption(argument[at]);
      if (known == nullptr) {
        *error = std::string("unknown option -") + argument[at];
        return false;
      }
      std::string value;
      if (known->takes_value) {
        if (at + 1 < argument.size()) {
          value = argument.substr(at + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        } else {
          *error = std::string("option -") + argument[at] + " needs a value";
          return false;
        }
        at = argument.size();
      }
      if (!Apply(*known, value, options, error)) return false;
    }
  }
  return CheckModes(*options, error);
}

// The help below gives the figures, and each exit status by its number.
static_assert(kDefaultTimeLimit == 30 && kLongestTimeLimit == 3600 && kLongestStopAfter == 999999);
static_assert(kExitOk == 0 && kExitBadInput == 1 && kExitUsage == 2 && kExitLibrary == 3 &&
              kExitRead == 4 && kExitWrite == 5 && kExitMemory == 6 && kExitCallFailed == 7 &&
              kExitCheckFailed == 8 && kExitFault == 9 && kExitStopped == 10);

const char* ToolUsage() {
  return "usage: dtshost [OPTION...] [DateTimeString...]\n"
         "       dtshost --list [--csv] [--dll PATH]\n"
         "       dtshost --check [--time-limit SECONDS] [--dll PATH]\n"
         "       dtshost --explain [--dll PATH] [DateTimeString...]\n"
         "       dtshost --compare OTHER [--time-limit SECONDS] [--stop-after SECONDS]\n"
         "               [--dll PATH] [-] [DateTimeString...]\n"
         "\n"
         "Loads dtsconv.dll, reads its catalogue and evaluates its functions on each\n"
         "DateTimeString (such as \"2000/01/01 12:34:56.78\") given as an argument, or,\n"
         "when none is given, on each line of standard input, so that a whole column\n"
         "of values can be checked at once. Empty lines are skipped. The results are\n"
         "printed as an aligned table, one row per DateTimeString, as they are\n"
         "evaluated; beside each day number stands the calendar date that it stands\n"
         "for. The table takes its column widths from its first 1000 rows, or from\n"
         "the rows read before the input pauses.\n"
         "\n"
         "  -f, --function NAME  evaluate only the function NAME (DTSToDate,\n"
         "                       DTSToTimeString, DTSToSeconds, or its entry point\n"
         "                       DTSToD, DTSToTS, DTSToS, in any case); may be\n"
         "                       given again; also -fNAME and --function=NAME\n"
         "      --csv            print comma-separated values instead of a table\n"
         "  -l, --list           list the functions of the catalogue and stop\n"
         "      --check          check the library as a host will use it, each check\n"
         "                       in a process of its own; a line for each check\n"
         "                       says what it holds\n"
         "      --time-limit SECONDS\n"
         "                       give each call of the library at most SECONDS\n"
         "                       (1 to 3600; default: 30), in every mode\n"
         "      --explain        show how each DateTimeString is read, field by\n"
         "                       field, and check the library's results against it\n"
         "      --compare OTHER  compare the library with the copy at OTHER on the\n"
         "                       DateTimeStrings given (with -, standard input's\n"
         "                       too), then on the reference set of --check; count\n"
         "                       the differences by function and show the first\n"
         "                       of each\n"
         "      --stop-after SECONDS\n"
         "                       end --compare after SECONDS (1 to 999999) and say\n"
         "                       how far it got\n"
         "      --dll PATH       load exactly the library at PATH (default: the one\n"
         "                       beside dtshost; a bare file name is one in the\n"
         "                       current folder)\n"
         "  -                    read standard input as well as the arguments\n"
         "  --                   take every later argument as a DateTimeString\n"
         "      --version        print the version and stop\n"
         "  -h, --help           print this help and stop\n"
         "\n"
         "A long option may be shortened to any prefix that names it alone. A\n"
         "DateTimeString that begins with '-' and a digit (a negative year) is\n"
         "taken as a DateTimeString, not as an option.\n"
         "\n"
         "Exit status:\n"
         "  0  every DateTimeString was evaluated; every check passed\n"
         "  1  a DateTimeString could not be read (it is reported, and the others\n"
         "     are still evaluated)\n"
         "  2  a bad option, options that contradict each other, or a function\n"
         "     that the catalogue does not know\n"
         "  3  the library cannot be loaded, or it is not usable: an export is\n"
         "     missing, or its catalogue cannot be read\n"
         "  4  standard input cannot be read\n"
         "  5  standard output cannot be written (a full disk, a closed pipe)\n"
         "  6  not enough memory\n"
         "  7  a function returned a status other than NoError (its cell shows it)\n"
         "  8  a check of --check failed, --explain found a result that the\n"
         "     library does not give, or --compare found a difference\n"
         "  9  the library faulted (an access violation in one of its exports), or\n"
         "     one of its exports broke the calling convention; with --compare, a\n"
         "     copy faulted, raised an exception, ended the process or did not\n"
         "     return within the time limit\n"
         " 10  --stop-after ended --compare before the end of the reference set,\n"
         "     and the copies agree on every text compared\n";
}

}  // namespace dtshost
