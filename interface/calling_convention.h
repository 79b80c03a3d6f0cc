// calling_convention.h -- the calling convention of every export.
//
// The host calls each export as stdcall: the callee removes its own
// arguments from the stack. One macro carries that convention so no
// prototype repeats it.
#pragma once

#if defined(_WIN32)
#define DTS_CALL __stdcall
#elif defined(__i386__)
#define DTS_CALL __attribute__((stdcall))
#else
// Native 64-bit builds of the conversions have one calling convention only.
#define DTS_CALL
#endif
