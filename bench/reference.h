// reference.h -- the three conversions written the straightforward way.
//
// What a user would write with the C library: sscanf into field buffers,
// atoi, sprintf "%s", and the same DateToDayNumber. They take the host's
// records as the library's entry points do, so that a benchmark compares
// the two call for call.
#pragma once

#include <cstdint>

#include "interface/calling_convention.h"

namespace reference {

std::int32_t DTS_CALL DTSToD(void* call_block);
std::int32_t DTS_CALL DTSToTS(void* call_block);
std::int32_t DTS_CALL DTSToS(void* call_block);

}  // namespace reference
