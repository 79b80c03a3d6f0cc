// fault_guard.h -- a fault in the library becomes a message, not a crash.
//
// Before the tool calls an export, or reads what one returned, it names that
// export with RunningExport. A fault (an access violation, an illegal
// instruction) while an export is named ends the tool with one message that names the export and
// with its own exit status; inside RunGuarded it instead returns false to
// the caller, so that --check can count it as a failed check and go on. The
// handlers are a vectored exception handler on Windows and a signal handler
// elsewhere; both make only async-signal-safe calls. A fault while no
// export is named is left to the system. OnFaultThatEnds lets the tool
// write out what it has finished before such a fault ends it.
#pragma once

#include <string>

namespace host {

// Installs the handler; once, at start-up.
void InstallFaultReporter(int exit_status);

// The export that runs now, for the fault handlers; a store per call of
// the library, so inline. Global: the handlers are given no context.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern const char* volatile running_export;

// Names the export that runs from now on (a text that outlives the call), or nullptr.
inline void RunningExport(const char* name) {
  running_export = name;
}

// What a fault that ends the tool leaves behind: before the message, the
// handler calls before_message(context), which may write out what the tool
// has finished, with write(2) or WriteFile alone and nothing allocated, and
// which gives the words that place the fault ("line 5001"), put before the
// rest of the message, or nullptr. The handler calls it once, and not for a
// stack overflow, which leaves it no stack to run on. nullptr for none.
using FaultEpilogue = const char* (*)(void* context);
void OnFaultThatEnds(FaultEpilogue before_message, void* context);

// Ends the tool as a fault does, with its exit status: the export that
// runs broke the rules of the calling convention that `rules` words, on
// `text` (or on no text, nullptr). The probe has put the registers back.
[[noreturn]] void ReportBrokenCall(const std::string& rules, const char* text);

// Runs body(context); false when a fault ended it early, and then the
// fault's name and the export that ran are in `what` and `where`. Either
// way, no export is named after it.
bool RunGuarded(void (*body)(void* context), void* context, const char** what, const char** where);

}  // namespace host
