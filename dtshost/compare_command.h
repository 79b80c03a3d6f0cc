// compare_command.h -- dtshost --compare: one copy of the library against another.
//
// Both copies are sources of results (reference_comparison.h), called here
// in the tool's own process; the comparison knows them only as sources, so
// that a source that calls into a worker process can take their place.
#pragma once

#include <cstddef>
#include <string>

#include "loaded_library.h"
#include "output_stream.h"
#include "reference_check.h"

namespace host {

// The differences shown at most; the walk stops at the first one past them.
inline constexpr std::size_t kDifferencesShown = 10;

struct CopyComparison {
  LibraryEntries first;   // the copy that --dll names, or the one beside the tool
  LibraryEntries second;  // the other copy
  std::size_t shown = 0;  // the differences written so far
  bool more = false;      // a difference found past the ones shown
  std::size_t lines = 0;  // the texts of the arguments and standard input compared
};

// Finds both copies' entry points, writes both paths, and compares the
// copies on the reference set, writing each difference found; false, with
// why in `error`, when a copy lacks an entry point.
bool CompareOnReferenceSet(const LoadedLibrary& first, const LoadedLibrary& second,
                           CopyComparison* comparison, OutputStream* out, std::string* error);

// Compares the copies on one more text, writing a difference found.
void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out);

// Writes the summary; true when the copies agree on every text.
bool FinishComparison(const CopyComparison& comparison, OutputStream* out);

}  // namespace host
