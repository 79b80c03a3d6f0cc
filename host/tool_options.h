// tool_options.h -- the command line of dtshost.
#pragma once

#include <string>
#include <vector>

namespace host {

// Exit codes of dtshost.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // an input could not be read or evaluated
inline constexpr int kExitUsage = 2;     // a bad option or an unknown function name
inline constexpr int kExitLibrary = 3;   // the library could not be loaded or its catalogue read
inline constexpr int kExitRead = 4;      // standard input could not be read
inline constexpr int kExitWrite = 5;     // standard output could not be written
inline constexpr int kExitMemory = 6;    // an allocation failed

struct ToolOptions {
  std::string dll;  // empty: dtsconv beside the program
  bool list = false;
  bool csv = false;
  bool help = false;
  bool version = false;
  bool read_input = false;             // read standard input too ("-")
  std::vector<std::string> functions;  // empty: all of them
  std::vector<std::string> texts;      // the DateTimeStrings given as arguments
};

// Reads the command line (argv[0] is the program) with getopt_long: -fNAME,
// -f NAME, --function=NAME, --function NAME and "--" work as usual. On a
// usage error returns false and says why in `error`.
bool ParseToolOptions(int argc, char** argv, ToolOptions* options, std::string* error);

// The text that --help prints.
const char* ToolUsage();

}  // namespace host
