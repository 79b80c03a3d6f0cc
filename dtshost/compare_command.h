// compare_command.h -- dtshost --compare: one copy of the library against another.
//
// The tool runs the comparison in a worker (library_modes.h), which loads
// both copies and sends each line of the comparison as it has it. Both
// copies are sources of results (reference_comparison.h) there, each call
// said in the worker's watch (worker_process.h), so that whatever a copy
// does ends the worker, not the tool, which then names the copy and the
// export that ran.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "output_stream.h"
#include "reference_check.h"
#include "worker_process.h"

namespace dtshost {

// The differences shown of each function, on the texts given and on the
// reference set each; the rest are counted.
inline constexpr std::size_t kShownOfEachFunction = 5;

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

// The differences found on one part of the comparison: the texts given,
// or the reference set. Each call that differs counts, by function.
struct DifferenceTally {
  std::uint64_t texts = 0;       // the texts compared
  std::uint64_t differ[3] = {};  // the calls that differ: DTSToD, DTSToTS, DTSToS
  std::size_t shown[3] = {};     // the ones written out
  // The ones written out, so that a text that the set reaches twice is
  // written once.
  std::vector<Difference> written;
};

struct CopyComparison {
  LibraryEntries first;   // the copy that --dll names, or the one beside the tool
  LibraryEntries second;  // the other copy
  WatchedCopy watched[2];
  DifferenceTally given;             // the texts of the arguments and standard input
  DifferenceTally reference;         // the reference set
  bool reference_whole = false;      // the walk of the reference set reached its end
  std::uint64_t reference_size = 0;  // the set's texts, counted when the walk stopped early
  unsigned stop_after = 0;           // --stop-after, in seconds; 0: no bound
  std::chrono::steady_clock::time_point began;  // when the comparison began
};

// In the worker: finds both copies' exports, writes both paths, and starts
// the clock of `stop_after` seconds (0: no bound); false, with why in
// `error`, when a copy lacks an export.
bool StartComparison(const host::LoadedLibrary& first, const host::LoadedLibrary& second,
                     WorkerWatch* watch, unsigned stop_after, CopyComparison* comparison,
                     OutputStream* out, std::string* error);

// Compares the copies on one text given, writing a difference found.
void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out);

// Compares the copies on the reference set until its end or the bound,
// writing the first differences of each function.
void CompareOnReferenceSet(CopyComparison* comparison, OutputStream* out);

// Writes the summary; the exit status: kExitOk when the copies agree on
// every text, kExitCheckFailed when they differ, kExitStopped when they
// agree on every text compared but the bound ended the walk early.
int FinishComparison(const CopyComparison& comparison, OutputStream* out);

}  // namespace dtshost
