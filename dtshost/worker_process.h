// worker_process.h -- the tool started again as a worker, and what a worker can learn of itself.
//
// --check runs each check in a worker: this program again, with the worker
// option, its standard output and standard error one pipe to the tool.
// Whatever the library does there (a fault, an exception, an exit, a hang)
// ends the worker, not the tool, which judges how the worker ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct WorkerEnd {
  enum class How {
    kExited,      // `code` is its exit status (on Windows, an exception's code too)
    kSignalled,   // `code` is the signal that ended it
    kTimedOut,    // it ran past the time limit and was ended
    kNotStarted,  // `code` is the system's error
  };
  How how = How::kNotStarted;
  unsigned long code = 0;
  std::string output;  // what it wrote: its last kWorkerOutputKept bytes
};

inline constexpr std::size_t kWorkerOutputKept = 64 * 1024;

// Runs this program with `arguments` (those after the program's name) and
// waits for it to end, at most `seconds`.
WorkerEnd RunWorker(const std::vector<std::string>& arguments, unsigned seconds);

// In the worker: writes `line` and a line break to standard output at once,
// unbuffered, so that the tool has it even if the worker then dies.
void WorkerSay(std::string_view line);

// In the worker: an exception that nothing handles, or std::terminate, is
// said as a line "! WHAT" before the worker ends with the system's own
// status for it. Before host::InstallFaultReporter, whose handler takes
// the library's faults first and passes on the rest.
void InstallWorkerReporters();

// In the worker: ends it with status 0 at once, without unloading the
// library or running a destructor, which could undo what it said.
[[noreturn]] void EndWorker();

// The threads of this process now, and the bytes of its private memory in
// use (committed on Windows, the data segment and the anonymous mappings
// elsewhere); 0 when the system does not say.
std::size_t ThreadCount();
std::size_t PrivateMemoryBytes();

// The name of a signal ("SIGABRT") or of a Windows exception code ("a C++
// exception"); nullptr when it has none here.
const char* SignalName(unsigned long signal);
const char* ExceptionName(unsigned long code);

// "exception 0xE06D7363 (a C++ exception)": the code in hex, and its name
// when it has one.
std::string ExceptionText(unsigned long code);

}  // namespace host
