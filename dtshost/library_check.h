// library_check.h -- dtshost --check: a self-test of one copy of the library.
#pragma once

#include <string>
#include <vector>

#include "loaded_library.h"
#include "output_stream.h"
#include "thread_state.h"

namespace dtshost {

// The worker's command for one check: "check N [--dll PATH]" runs check N alone.
inline constexpr const char* kCheckCommand = "check";

// A check's whole run may take this many times the limit of one call: a
// worker that hangs between calls is ended too.
inline constexpr unsigned kWholeRunLimits = 10;

// Runs every check on the library at `dll` (empty: the default one), each
// in a worker process of its own with a limit of `seconds`: the library's
// path, then one line for each check as it ends, and a summary, to `out`.
// Whatever the library does fails the check that was running, and the
// others still run. The exit status: kExitOk when every check passed,
// kExitCheckFailed when one failed, kExitLibrary when it cannot be loaded
// (the reason is on standard error).
int CheckLibrary(const std::string& dll, unsigned seconds, OutputStream* out);

// The number of checks.
std::size_t CheckCount();

// In the worker: runs check `index` on `library`: "pass" or "FAIL WHY";
// before each export that it calls, a kFrameRunning frame names it.
// `threads_before` is the number of the process's threads before it loaded
// the library, and `state_before` the state of the thread that loaded it.
std::string RunCheckInWorker(const host::LoadedLibrary& library, std::size_t index,
                             std::size_t threads_before, const ThreadState& state_before);

// The worker of one check, given "N [--dll PATH]": loads the library, runs
// the check, unloads the library, and only then sends the result; the
// status for CloseWorker.
int RunCheckWorker(const std::vector<std::string>& arguments, std::size_t threads_before);

// The names of the exports of kKnownExports that `library` lacks, comma
// separated; empty when it has every one.
std::string MissingExports(const host::LoadedLibrary& library);

}  // namespace dtshost
