// tool_options.cpp -- parse the command line of dtshost.
#include "host/tool_options.h"

#include <cctype>
#include <cstring>

namespace host {

namespace {

// "-999/01/01 ..." is a DateTimeString with a negative year, not an option.
bool LooksLikeOption(const char* argument) {
  return argument[0] == '-' && argument[1] != '\0' &&
         !std::isdigit(static_cast<unsigned char>(argument[1]));
}

}  // namespace

bool ParseToolOptions(int argc, const char* const* argv, ToolOptions* options, std::string* error) {
  bool options_ended = false;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (options_ended || !LooksLikeOption(argument)) {
      if (!options_ended && std::strcmp(argument, "-") == 0) {
        options->read_input = true;
      } else {
        options->texts.emplace_back(argument);
      }
      continue;
    }
    const auto is = [argument](const char* long_name, const char* short_name = nullptr) {
      return std::strcmp(argument, long_name) == 0 ||
             (short_name != nullptr && std::strcmp(argument, short_name) == 0);
    };
    // An option's value follows as the next argument.
    const auto value = [&](std::string* target) {
      if (i + 1 == argc) {
        *error = std::string("option ") + argument + " needs a value";
        return false;
      }
      *target = argv[++i];
      return true;
    };
    if (is("--")) {
      options_ended = true;
    } else if (is("--help", "-h")) {
      options->help = true;
    } else if (is("--version")) {
      options->version = true;
    } else if (is("--list", "-l")) {
      options->list = true;
    } else if (is("--csv")) {
      options->csv = true;
    } else if (is("--dll")) {
      if (!value(&options->dll)) return false;
    } else if (is("--function", "-f")) {
      std::string name;
      if (!value(&name)) return false;
      options->functions.push_back(name);
    } else {
      *error = std::string("unknown option ") + argument;
      return false;
    }
  }
  return true;
}

const char* ToolUsage() {
  return "usage: dtshost [OPTION...] [DateTimeString...]\n"
         "\n"
         "Loads dtsconv.dll, reads its catalogue and evaluates its functions on each\n"
         "DateTimeString (such as \"2000/01/01 12:34:56.78\") given as an argument, or,\n"
         "when none is given, on each line of standard input, so that a whole column\n"
         "of values can be checked at once. Empty lines are skipped. The results are\n"
         "printed as an aligned table, one row per DateTimeString; beside each day\n"
         "number stands the calendar date that it stands for.\n"
         "\n"
         "  -f, --function NAME  evaluate only the function NAME (DTSToDate,\n"
         "                       DTSToTimeString, DTSToSeconds, or its entry point\n"
         "                       DTSToD, DTSToTS, DTSToS); may be given again\n"
         "      --csv            print comma-separated values instead of a table\n"
         "  -l, --list           list the functions of the catalogue and stop\n"
         "      --dll PATH       load the library at PATH (default: the one beside\n"
         "                       dtshost, dtsconv.dll on Windows)\n"
         "  -                    read standard input as well as the arguments\n"
         "  --                   take every later argument as a DateTimeString\n"
         "      --version        print the version and stop\n"
         "  -h, --help           print this help and stop\n"
         "\n"
         "A DateTimeString that begins with '-' and a digit (a negative year) is\n"
         "taken as a DateTimeString, not as an option.\n"
         "\n"
         "Exit status: 0 when every DateTimeString was evaluated; 1 when one could\n"
         "not be read (it is reported and the others are still evaluated); 2 for a\n"
         "bad option or a function that the catalogue does not know; 3 when the\n"
         "library cannot be loaded or its catalogue cannot be read.\n";
}

}  // namespace host
