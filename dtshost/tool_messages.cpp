// tool_messages.cpp -- the tool's messages on standard error.
#include "tool_messages.h"

#include "system_text.h"
#include "tool_options.h"

namespace dtshost {

using host::LibraryFileName;
using host::LoadedLibrary;
using host::WriteStandardError;

void Complain(const std::string& message) {
  WriteStandardError("dtshost: " + message + "\n");
}

int UsageError(const std::string& message) {
  Complain(message);
  WriteStandardError("Try 'dtshost --help' for more information.\n");
  return kExitUsage;
}

int NotLoaded(const LoadedLibrary& library, bool named) {
  Complain(library.error());
  if (!named) {
    Complain(std::string("put ") + LibraryFileName() +
             " beside dtshost, or give the library's path with --dll PATH");
  }
  return kExitLibrary;
}

}  // namespace dtshost
