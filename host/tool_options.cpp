// tool_options.cpp -- parse the command line of dtshost with getopt_long.
#include "tool_options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace host {

namespace {

// Values of the options that have no short form, beyond any character.
enum LongOnly { kCsv = 256, kDll, kVersion };

constexpr option kLongOptions[] = {
    {"function", required_argument, nullptr, 'f'},
    {"list", no_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
    {"csv", no_argument, nullptr, kCsv},
    {"dll", required_argument, nullptr, kDll},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' tells a missing value apart from an unknown option.
constexpr char kShortOptions[] = ":f:lh";

// "-999/01/01 ..." is a DateTimeString with a negative year, not an option.
bool IsNegativeYear(const char* argument) {
  return argument[0] == '-' && std::isdigit(static_cast<unsigned char>(argument[1]));
}

// Whether `argument` is an option whose value is the next argument: -f,
// a cluster ending in f (-lf), --function or --dll, or a prefix of them.
bool ValueFollows(const char* argument) {
  if (std::strncmp(argument, "--", 2) == 0) {
    const char* name = argument + 2;
    if (*name == '\0' || std::strchr(name, '=') != nullptr) return false;
    return std::strncmp("function", name, std::strlen(name)) == 0 ||
           std::strncmp("dll", name, std::strlen(name)) == 0;
  }
  if (argument[0] != '-') return false;
  for (const char* c = argument + 1; *c != '\0'; ++c) {
    if (*c == 'f') return c[1] == '\0';  // else the rest is the value
    if (*c != 'l' && *c != 'h') return false;
  }
  return false;
}

// The option that getopt_long has just refused, as the user wrote it.
std::string RefusedOption(int argc, char* const* argv) {
  if (optopt > 0 && optopt < kCsv) return std::string("-") + static_cast<char>(optopt);
  return argv[std::clamp(optind - 1, 1, argc - 1)];
}

}  // namespace

bool ParseToolOptions(int argc, char** argv, ToolOptions* options, std::string* error) {
  // getopt_long would read "-999/01/01 ..." as a cluster of short options.
  // While it parses, each such argument is replaced by its stand-in, the
  // same text from its second character on, which getopt_long leaves as it
  // is; a "-" before "--" means standard input, one after it is a text.
  std::vector<char*> args(argv, argv + argc + 1);  // with the closing nullptr
  std::vector<const char*> stand_ins, input_marks;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(args[i], "--") == 0) break;
    if (ValueFollows(args[i])) {
      ++i;
    } else if (IsNegativeYear(args[i])) {
      args[i] = argv[i] + 1;
      stand_ins.push_back(args[i]);
    } else if (std::strcmp(args[i], "-") == 0) {
      input_marks.push_back(args[i]);
    }
  }

  opterr = 0;  // the messages are ours, the same on every system
  for (;;) {
    const int option = getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'f':
        options->functions.emplace_back(optarg);
        break;
      case 'l':
        options->list = true;
        break;
      case 'h':
        options->help = true;
        break;
      case kCsv:
        options->csv = true;
        break;
      case kDll:
        options->dll = optarg;
        break;
      case kVersion:
        options->version = true;
        break;
      case ':':
        *error = "option " + RefusedOption(argc, args.data()) + " needs a value";
        return false;
      default: {
        const std::string refused = RefusedOption(argc, args.data());
        *error = refused.find('=') == std::string::npos
                     ? "unknown option " + refused
                     : "option " + refused.substr(0, refused.find('=')) + " takes no value";
        return false;
      }
    }
  }
  const auto is = [](const std::vector<const char*>& list, const char* argument) {
    return std::find(list.begin(), list.end(), argument) != list.end();
  };
  for (int i = optind; i < argc; ++i) {
    if (is(input_marks, args[i])) {
      options->read_input = true;
    } else {
      options->texts.emplace_back(is(stand_ins, args[i]) ? args[i] - 1 : args[i]);
    }
  }
  if (options->list && !options->help && !options->version &&
      (!options->functions.empty() || !options->texts.empty() || options->read_input)) {
    *error = "--list lists the catalogue; it takes no function and no DateTimeString";
    return false;
  }
  return true;
}

const char* ToolUsage() {
  return "usage: dtshost [OPTION...] [DateTimeString...]\n"
         "       dtshost --list [--csv] [--dll PATH]\n"
         "\n"
         "Loads dtsconv.dll, reads its catalogue and evaluates its functions on each\n"
         "DateTimeString (such as \"2000/01/01 12:34:56.78\") given as an argument, or,\n"
         "when none is given, on each line of standard input, so that a whole column\n"
         "of values can be checked at once. Empty lines are skipped. The results are\n"
         "printed as an aligned table, one row per DateTimeString, as they are\n"
         "evaluated; beside each day number stands the calendar date that it stands\n"
         "for. The table takes its column widths from its first rows.\n"
         "\n"
         "  -f, --function NAME  evaluate only the function NAME (DTSToDate,\n"
         "                       DTSToTimeString, DTSToSeconds, or its entry point\n"
         "                       DTSToD, DTSToTS, DTSToS, in any case); may be\n"
         "                       given again; also -fNAME and --function=NAME\n"
         "      --csv            print comma-separated values instead of a table\n"
         "  -l, --list           list the functions of the catalogue and stop\n"
         "      --dll PATH       load the library at PATH (default: the one beside\n"
         "                       dtshost; a bare file name is one in the current\n"
         "                       folder)\n"
         "  -                    read standard input as well as the arguments\n"
         "  --                   take every later argument as a DateTimeString\n"
         "      --version        print the version and stop\n"
         "  -h, --help           print this help and stop\n"
         "\n"
         "A DateTimeString that begins with '-' and a digit (a negative year) is\n"
         "taken as a DateTimeString, not as an option.\n"
         "\n"
         "Exit status:\n"
         "  0  every DateTimeString was evaluated\n"
         "  1  a DateTimeString could not be read (it is reported, and the others\n"
         "     are still evaluated)\n"
         "  2  a bad option, options that contradict each other, or a function\n"
         "     that the catalogue does not know\n"
         "  3  the library cannot be loaded, or its catalogue cannot be read\n"
         "  4  standard input cannot be read\n"
         "  5  standard output cannot be written (a full disk, a closed pipe)\n"
         "  6  not enough memory\n";
}

}  // namespace host
