// compare_command.h -- dtshost --compare: one copy of the library against another.
//
// The tool runs the comparison in a worker (library_modes.h), which loads
// both copies and sends each line of the comparison as it has it. Both copies are sources of
// results (reference_comparison.h) there, each call said in the worker's watch (worker_process.h),
// so that whatever a copy does ends the worker, not the tool, which then names the copy and the
// export that ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "output_stream.h"
#include "reference_check.h"
#include "worker_process.h"

namespace host {

// The differences shown at most; the walk stops at the first one past them.
inline constexpr std::size_t kDifferencesShown = 10;

// What the worker runs, as its watch's step says it.
inline constexpr std::uint32_t kLoadingOther = kStepLoadingOther;
inline constexpr std::uint32_t kFirstCopy = kStepFirstCopy;
inline constexpr std::uint32_t kSecondCopy = kStepSecondCopy;

// One copy as a source whose every call is said in the watch.
struct WatchedCopy {
  ResultSource source;
  WorkerWatch* watch;
  std::uint32_t first_step;  // kFirstCopy or kSecondCopy
};

struct CopyComparison {
  LibraryEntries first;   // the copy that --dll names, or the one beside the tool
  LibraryEntries second;  // the other copy
  WatchedCopy watched[2];
  std::size_t shown = 0;  // the differences written so far
  bool more = false;      // a difference found past the ones shown
  std::size_t lines = 0;  // the texts of the arguments and standard input compared
};

// In the worker: finds both copies' entry points, writes both paths, and
// compares the copies on the reference set, writing each difference found,
// each call said in `watch`; false, with why in `error`, when a copy lacks
// an entry point.
bool CompareOnReferenceSet(const LoadedLibrary& first, const LoadedLibrary& second,
                           WorkerWatch* watch, CopyComparison* comparison, OutputStream* out,
                           std::string* error);

// Compares the copies on one more text, writing a difference found.
void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out);

// Writes the summary; true when the copies agree on every text.
bool FinishComparison(const CopyComparison& comparison, OutputStream* out);

}  // namespace host
