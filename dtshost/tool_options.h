// tool_options.h -- the command line of dtshost.
#pragma once

#include <string>
#include <vector>

namespace host {

// Exit codes of dtshost. The numbers never change; new ones go at the end.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;     // a DateTimeString could not be read
inline constexpr int kExitUsage = 2;        // a bad option or an unknown function name
inline constexpr int kExitLibrary = 3;      // the library cannot be loaded or is not usable
inline constexpr int kExitRead = 4;         // standard input could not be read
inline constexpr int kExitWrite = 5;        // standard output could not be written
inline constexpr int kExitMemory = 6;       // an allocation failed
inline constexpr int kExitCallFailed = 7;   // a function returned a status other than NoError
inline constexpr int kExitCheckFailed = 8;  // a check of --check or --explain failed
inline constexpr int kExitFault = 9;        // the library faulted (an access violation)

// The time that each check of --check may take by default, in seconds:
// the reference check takes a few under wine, and several times that on a
// loaded machine. And the most that --time-limit gives it.
inline constexpr unsigned kDefaultTimeLimit = 30;
inline constexpr unsigned kLongestTimeLimit = 3600;

struct ToolOptions {
  std::string dll;      // empty: dtsconv beside the program; --dll never gives it empty
  std::string compare;  // the other copy of --compare; empty when not comparing
  bool list = false;
  bool check = false;
  bool explain = false;
  bool csv = false;
  bool help = false;
  bool version = false;
  bool read_input = false;             // read standard input too ("-")
  unsigned time_limit = 0;             // --time-limit; 0: not given
  std::vector<std::string> functions;  // empty: all of them
  std::vector<std::string> texts;      // the DateTimeStrings given as arguments
};

// Reads the command line, arguments[0] being the program. Options and
// DateTimeStrings may come in any order: -fNAME, -f NAME, --function=NAME,
// --function NAME, a long option by any prefix that names it alone, and
// "--" before DateTimeStrings that begin with '-'. A DateTimeString that
// begins with '-' and a digit is one, not an option. On a usage error
// returns false and says why in `error`.
bool ParseToolOptions(const std::vector<std::string>& arguments, ToolOptions* options,
                      std::string* error);

// The text that --help prints.
const char* ToolUsage();

}  // namespace host
