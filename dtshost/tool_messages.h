// tool_messages.h -- the tool's messages on standard error, in its own words.
#pragma once

#include <string>

#include "loaded_library.h"

namespace dtshost {

// "dtshost: MESSAGE" and a line break on standard error.
void Complain(const std::string& message);

// A message for a bad option or name, the hint to --help, and kExitUsage.
int UsageError(const std::string& message);

// Why the library did not load, and kExitLibrary; the hint where to put
// it only when the user named no library (`named` false).
int NotLoaded(const host::LoadedLibrary& library, bool named);

}  // namespace dtshost
