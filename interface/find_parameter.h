// find_parameter.h -- the n-th parameter of a host call.
#pragma once

#include <cstdint>

#include "interface/records.h"

// The ParamEntry at `position` (counted from 1) of the block's list, or
// nullptr when the list is shorter. Position 1 takes no step along the list.
ParamEntry* FindParameter(const CallBlock* block, std::uint16_t position);

// The text of the call's first parameter, or nullptr when the block address
// is 0, it has no first parameter, or that parameter's text address is 0.
// Entry points answer ParameterMissing for nullptr and write nothing.
const char* FirstParameterText(const CallBlock* block);
