// worker_process.h -- the tool started again as a worker, and what a worker can learn of itself.
//
// --check runs each check in a worker: this program again, with the worker
// option, its standard output and standard error one pipe to the tool.
// Whatever the library does there (a fault, an exception, an exit, a hang)
// ends the worker, not the tool, which judges how the worker ended.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // A watched worker's (RunWatchedWorker) watch as it ended.
  std::uint32_t running = 0;
  std::uint32_t finished = 0;
};

// What a watched worker shares with the tool, in memory that both map: a
// store or two per call of the library, where a line on the pipe for each
// call would cost more than the call. Whatever ends the worker, the tool
// reads what ran then.
struct WorkerWatch {
  volatile std::uint32_t running;   // what runs, in numbers that the worker's caller gives; 0: none
  volatile std::uint32_t calls;     // the calls begun, so that the tool sees each new one
  volatile std::uint32_t finished;  // 1 + the worker's exit status, once its work is done; 0 before
};

inline constexpr std::size_t kWorkerOutputKept = 64 * 1024;

// Runs this program with `arguments` (those after the program's name) and
// waits for it to end, at most `seconds`.
WorkerEnd RunWorker(const std::vector<std::string>& arguments, unsigned seconds);

// Runs this program as "OPTION WATCH ARGUMENTS...", where WATCH names a
// WorkerWatch that it shares with the tool (OpenWorkerWatch opens it), with
// the tool's standard input and one pipe for its standard output and
// standard error, and hands each line that it writes, its line break
// dropped, to on_line(context, line) as it comes. A watch that shows one
// call running (not 0, and no new call begun) for `seconds` ends the
// worker, which then has timed out; a worker that waits with no call
// running, as for its input, is left to wait.
using WorkerLine = void (*)(void* context, std::string_view line);
WorkerEnd RunWatchedWorker(const char* option, const std::vector<std::string>& arguments,
                           unsigned seconds, WorkerLine on_line, void* context);

// In a watched worker: the watch that WATCH names; nullptr when it names none.
WorkerWatch* OpenWorkerWatch(const std::string& watch);

// Why a worker that gave no result ended, in words that name `who` ran:
// what it raised (a "! WHAT" line), else the tool's own last message in it,
// else how it ended ("did not return within 30 s", "ended the process with
// status 0", "with signal 6 (SIGABRT)", "raised exception 0x...").
std::string DescribeEnd(const WorkerEnd& end, const std::string& who, const std::string& raised,
                        const std::string& message, unsigned seconds);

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
