// fault_guard.h -- a fault in the library becomes a message, not a crash.
//
// Before the tool calls an export, or reads what one returned, it names that
// export with RunningExport. A fault (an access violation, an illegal
// instruction) while an export is named ends the tool with one message that
// names the export, and with its own exit status. The handler says so
// itself and ends the process there: it returns to none of the tool's
// frames, so nothing the tool holds is used again after a fault, and it
// makes only async-signal-safe calls and allocates nothing. A --check
// worker ends the same way; the tool that started it reads the message.
//
// A fault on any thread but the one that installed the handler is the
// library's too: the tool calls the library from that thread alone and
// starts no thread of its own where the library runs. The message says
// that it happened on a thread that the library started, and nothing else
// runs (no epilogue, which the main thread could be writing beside it).
//
// On Windows the handler is the process's unhandled exception filter, so
// that a library that handles its own exceptions (an access violation
// inside IsBadReadPtr, say) is left to do so. On Linux it is a signal
// handler, on a stack of its own on the main thread, so that a stack
// overflow there is reported too. A fault on the main thread while no
// export is named is the tool's own and is left to the system, and so is,
// on Linux, a signal sent rather than raised by a fault (kill(2) from
// another process, say), whether or not an export runs: either takes the
// system's default action. OnFaultThatEnds lets the tool write out what it
// has finished before a fault ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Installs the handler; once, at start-up, on the thread that will call
// the library.
void InstallFaultReporter(int exit_status);

// The export that runs now, for the fault handlers; a store per call of
// the library, so inline. Global: the handlers are given no context.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern const char* volatile running_export;

// Each call said where a supervisor that times the calls reads it: in a
// worker, memory that the tool maps too (worker_process.h). The names of
// the exports that ran lately stay in it, so that a call costs a few
// stores and compares, not a copy of its name: room for the six of
// --compare, each function of either copy, and the notifications' more.
inline constexpr std::size_t kWatchedNames = 8;
struct CallWatch {
  volatile std::uint32_t running;  // 1 + the entry of `names` that runs, or 0 for none
  volatile std::uint32_t calls;    // the calls begun, so that a new one is seen
  char names[kWatchedNames][48];   // exports' names, NUL-ended
};

// Never nullptr: the process's own watch, until a worker points it at
// the memory that it shares with the tool.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern CallWatch* call_watch;
extern const char* watched_names[kWatchedNames];  // the names whose words call_watch holds
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Copies `name` into an entry of call_watch's names, the oldest; 1 + that
// entry. Out of line: a name is new seldom.
std::uint32_t NameInWatch(const char* name);

// 1 + the entry of call_watch's names that holds `name`, put there when
// none does yet.
inline std::uint32_t WatchEntryOf(const char* name) {
  for (std::size_t entry = 0; entry < kWatchedNames; ++entry) {
    if (name == watched_names[entry]) return static_cast<std::uint32_t>(entry + 1);
  }
  return NameInWatch(name);
}

// Says in the watch that the export at `running` (1 + its entry, 0 for
// none) runs, a new call.
inline void SayRunning(std::uint32_t running) {
  CallWatch* const watch = call_watch;
  watch->running = running;
  watch->calls = watch->calls + 1;
}

// Names the export that runs from now on (a text that outlives the call), or nullptr.
inline void RunningExport(const char* name) {
  running_export = name;
  SayRunning(name != nullptr ? WatchEntryOf(name) : 0);
}

// RunningExport for a caller that names the same export call after call:
// `entry` keeps where the watch held the name the last time (0 at first),
// so that a call compares one entry, not each of them, and looks again
// only when the name has left it.
inline void RunningExportAgain(const char* name, std::uint32_t* entry) {
  running_export = name;
  std::uint32_t running = *entry;
  if (running == 0 || watched_names[running - 1] != name) *entry = running = WatchEntryOf(name);
  SayRunning(running);
}

// The DateTimeString that the export that runs was given, or nullptr: the
// tool may give it in read-only memory (a literal, a read-only page), and
// a write into it, up to its NUL, is reported as a write into the text,
// not as an access violation. A store per call, so inline.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern const char* volatile running_text;
inline void RunningOnText(const char* text) {
  running_text = text;
}

// What a fault that ends the tool leaves behind: before the message, the
// handler calls before_message(context), which may write out what the tool
// has finished, with write(2) or WriteFile alone and nothing allocated, and
// which gives the words that place the fault ("line 5001"), put before the
// rest of the message, or nullptr. The handler calls it once, on the main
// thread only, and not for a stack overflow on Windows, which leaves it
// little stack to run on. nullptr for none.
using FaultEpilogue = const char* (*)(void* context);
void OnFaultThatEnds(FaultEpilogue before_message, void* context);

// Where the handler's message goes: standard error, or, in a worker whose
// standard error the library shares, write(message, size), which must be
// safe in a fault handler. nullptr: standard error.
using FaultReportWriter = void (*)(const char* message, std::size_t size);
void WriteFaultReportsWith(FaultReportWriter write);

// Ends the tool as a fault does, with its exit status: the export that
// runs did what `did` words ("broke the calling convention (changes
// EBX)", with the probe having put the registers back), on `text` (or on
// no text, nullptr), shown as Escaped shows it.
[[noreturn]] void ReportBadCall(const std::string& did, const char* text);

}  // namespace host
