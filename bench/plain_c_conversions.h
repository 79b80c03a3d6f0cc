// plain_c_conversions.h -- the three conversions written the straightforward way.
//
// What a user would write with the C library: sscanf into field buffers,
// atoi, sprintf "%s", and the same DateToDayNumber. They take the host's
// records as the library's entry points do, with their type
// (DtsconvEntryPoint), so that a benchmark compares the two call for call.
#pragma once

#include "dtsconv.h"
#include "entry_points.h"

namespace reference {

int DTSCONV_CALL DTSToD(CallBlock* call_block);
int DTSCONV_CALL DTSToTS(CallBlock* call_block);
int DTSCONV_CALL DTSToS(CallBlock* call_block);

// The one of the three that gives a result of `kind`.
DtsconvEntryPoint ForKind(host::ResultKind kind);

}  // namespace reference
