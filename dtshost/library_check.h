// library_check.h -- dtshost --check: a self-test of one copy of the library.
#pragma once

#include <string>

#include "loaded_library.h"
#include "output_stream.h"
#include "thread_state.h"

namespace host {

// The hidden option that starts the tool as a worker of --check:
// "--worker-check N [--dll PATH]" runs check N alone.
inline constexpr const char* kWorkerOption = "--worker-check";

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

// In the worker: runs check `index` on `library` and says its result to
// the tool as a line "= pass" or "= FAIL WHY"; before each export that it
// calls, "> EXPORT". `threads_before` is the number of the process's
// threads before it loaded the library, and `state_before` the state of
// the thread that loaded it.
void RunCheckInWorker(const LoadedLibrary& library, std::size_t index, std::size_t threads_before,
                      const ThreadState& state_before);

// The names of the exports of kKnownExports that `library` lacks, comma
// separated; empty when it has every one.
std::string MissingExports(const LoadedLibrary& library);

}  // namespace host
