// export_list.h -- the twelve exports that a host needs, with their ordinals.
//
// The host's own list of what it looks up, to tell a library that lacks an
// export from a usable one and, on Windows, to check each ordinal. Ordinals
// never change: a copy of the library whose ordinals differ is not this one.
// They are written here as released, and the export-table test holds the
// built library to them.
#pragma once

namespace host {

struct KnownExport {
  const char* name;
  unsigned ordinal;
};

inline constexpr KnownExport kKnownExports[] = {
    {"DTSToD", 1},
    {"DTSToS", 2},
    {"DTSToTS", 3},
    {"UFEndJob", 4},
    {"UFErrorRecovery", 5},
    {"UFGetFunctionDefStrings", 6},
    {"UFGetFunctionExamples", 7},
    {"UFGetFunctionTemplates", 8},
    {"UFGetVersion", 9},
    {"UFInitialize", 10},
    {"UFStartJob", 11},
    {"UFTerminate", 12},
};

}  // namespace host
