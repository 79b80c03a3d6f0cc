// reference_check.h -- a loaded library as a source of results, and the reference check of --check.
#pragma once

#include <string>

#include "loaded_library.h"
#include "reference_comparison.h"

namespace host {

// The entry points of a library by name, for LibrarySource: DTSToD,
// DTSToTS and DTSToS, each with the name that a fault message gives its
// call (texts that outlive the calls).
struct LibraryEntries {
  const void* entry[3] = {};
  const char* running[3] = {"DTSToD", "DTSToTS", "DTSToS"};
};

// The three entry points of `library` by name; false when one is missing,
// and then the missing ones, comma separated, in `missing`.
bool FindEntries(const LoadedLibrary& library, LibraryEntries* entries, std::string* missing);

// The library's functions as a source of results: each call names its
// export for the fault guard and goes through the stack probe, so that a
// wrong calling convention cannot upset the tool.
ResultSource LibrarySource(const LibraryEntries* entries);

// A difference as a line shows it: the function, the text with every byte
// outside printable ASCII as \xNN, where it lay, and both results, such as
// DTSToD "2100/02/29" gives 2488128, NAME -1.
std::string DescribeDifference(const Difference& difference, const std::string& second_name);

// The reference check of --check: each function of `library` against the
// conversions on the reference set. Empty when they agree; else why not.
std::string ReferenceCheckFailure(const LoadedLibrary& library);

}  // namespace host
