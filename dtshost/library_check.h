// library_check.h -- dtshost --check: a self-test of one copy of the library.
#pragma once

#include <string>

#include "loaded_library.h"
#include "output_stream.h"

namespace host {

// Runs every check on `library`, one line each and a summary to `out`;
// true when every check passed. A fault in the library fails the check that
// was running, and the others still run.
bool CheckLibrary(const LoadedLibrary& library, OutputStream* out);

// The names of the exports of kKnownExports that `library` lacks, comma
// separated; empty when it has every one.
std::string MissingExports(const LoadedLibrary& library);

}  // namespace host
