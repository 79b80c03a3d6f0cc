// export_list.h -- the twelve exports that a host needs, with their ordinals.
//
// The host's own list of what it looks up, to tell a library that lacks an
// export from a usable one and, on Windows, to check each ordinal. Ordinals
// never change: a copy of the library whose ordinals differ is not this one.
#pragma once

namespace host {

struct KnownExport {
  const char* name;
  unsigned ordinal;
  unsigned argument_words;  // 32-bit words that the callee removes (stdcall)
};

inline constexpr KnownExport kKnownExports[] = {
    {"DTSToD", 1, 1},
    {"DTSToS", 2, 1},
    {"DTSToTS", 3, 1},
    {"UFEndJob", 4, 1},
    {"UFErrorRecovery", 5, 2},
    {"UFGetFunctionDefStrings", 6, 0},
    {"UFGetFunctionExamples", 7, 0},
    {"UFGetFunctionTemplates", 8, 0},
    {"UFGetVersion", 9, 0},
    {"UFInitialize", 10, 0},
    {"UFStartJob", 11, 1},
    {"UFTerminate", 12, 0},
};

}  // namespace host
