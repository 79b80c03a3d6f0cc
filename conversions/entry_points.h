// entry_points.h -- the three function entry points the host calls.
//
// Each takes the address of the host's CallBlock, converts the text of its
// first parameter, writes the result into the block's return slot and
// returns a StatusCode. A missing block, parameter or text gives
// ParameterMissing and writes nothing.
#pragma once

#include <cstdint>

#include "interface/calling_convention.h"
#include "interface/records.h"

extern "C" {
// DTSToDate: a Date, the day number at offsets 2 to 5 (-1 for an invalid date).
std::int32_t DTS_CALL DTSToD(CallBlock* block);
// DTSToTimeString: a String, written into the buffer whose address the slot holds.
std::int32_t DTS_CALL DTSToTS(CallBlock* block);
// DTSToSeconds: a Number, a double at offsets 2 to 9.
std::int32_t DTS_CALL DTSToS(CallBlock* block);
}
