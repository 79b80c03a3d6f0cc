// tool_options.h -- the command line of dtshost.
#pragma once

#include <string>
#include <vector>

namespace dtshost {

// Exit codes of dtshost. What each means is said once, in the "Exit status"
// list of the usage text (ToolUsage), which --help prints and the manual
// shows. The numbers never change; new ones go at the end.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLibrary = 3;
inline constexpr int kExitRead = 4;
inline constexpr int kExitWrite = 5;
inline constexpr int kExitMemory = 6;
inline constexpr int kExitCallFailed = 7;
inline constexpr int kExitCheckFailed = 8;
inline constexpr int kExitFault = 9;
inline constexpr int kExitStopped = 10;

// The time that each check of --check may take by default, in seconds:
// the reference check takes a few under wine, and several times that on a
// loaded machine. And the most that --time-limit gives it.
inline constexpr unsigned kDefaultTimeLimit = 30;
inline constexpr unsigned kLongestTimeLimit = 3600;

// The most that --stop-after gives --compare, in seconds: some 11 days.
inline constexpr unsigned kLongestStopAfter = 999999;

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
  unsigned stop_after = 0;             // --stop-after; 0: not given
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

// The text that --help prints; it ends with the list of exit statuses.
const char* ToolUsage();

}  // namespace dtshost
