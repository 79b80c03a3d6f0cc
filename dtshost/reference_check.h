// reference_check.h -- a loaded library as a source of results, and the reference check of --check.
#pragma once

#include <cstdint>
#include <string>

#include "loaded_library.h"
#include "reference_comparison.h"

namespace dtshost {

// The entry points of a library by name, for LibrarySource: DTSToD,
// DTSToTS and DTSToS, each with the name that a fault message gives its
// call (texts that outlive the calls).
// With them, whether the calls go round the stack alignments that a host
// may use (ESP at 16n, 16n-4, 16n-8 and 16n-12 at the call), as --check's
// reference check calls them, so that every alignment sees every function
// on many texts, and the alignment of the last call. Otherwise each call
// is at 16n, where a library built for Linux may assume it.
struct LibraryEntries {
  const void* entry[3] = {};
  const char* running[3] = {"DTSToD", "DTSToTS", "DTSToS"};
  bool each_alignment = false;
  std::uint32_t misalign = 0;
};

// The three entry points of `library` by name; false when one is missing,
// and then the missing ones, comma separated, in `missing`.
bool FindEntries(const host::LoadedLibrary& library, LibraryEntries* entries, std::string* missing);

// The library's functions as a source of results: each call names its
// export for the fault guard and goes through the stack probe, so that a
// wrong calling convention cannot upset the tool, and what the probe
// found goes with the records: a call that broke a rule differs from any
// other source's.
ResultSource LibrarySource(LibraryEntries* entries);

// A difference as a line shows it: the function, the text with every byte
// outside printable ASCII as \xNN, where it lay, and both results, such as
// DTSToD "2100/02/29" gives 2488128, NAME -1; a result of a call that broke
// the calling convention with the rules it broke: DTSToD "1900/01/01"
// gives 2415021 and breaks the calling convention (changes EBX), NAME 2415021;
// then what either call wrote outside its result: "; the library writes
// into the ParamEntry", "; NAME writes ...".
std::string DescribeDifference(const Difference& difference, const std::string& second_name);

// The reference check of --check: each function of `library` against the
// conversions on the reference set, the text compared said at `at_text`
// (ReferenceWalk::at_text). Empty when they agree; else why not.
std::string ReferenceCheckFailure(const host::LoadedLibrary& library,
                                  volatile std::uint32_t* at_text = nullptr);

// The reference set's text that `at_text` said, as a message names the
// text of a call: "\"%000/01/01 12:34:56.78\"", escaped as a difference's
// text is, with where it lay ("ending at a page end"); empty for 0.
std::string ReferenceTextNamed(std::uint32_t at_text);

}  // namespace dtshost
