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
// Inline, for every call of every entry point: position 1 takes no step, so
// FindParameter(block, 1) is the list's head, read here directly.
inline const char* FirstParameterText(const CallBlock* block) {
  // A host that passes no block, or a parameter without text, would
  // otherwise make us read through address 0 inside its process.
  if (block == nullptr) return nullptr;
  const ParamEntry* entry = records::ReadAt<ParamEntry*>(block, records::kFirstParameter);
  if (entry == nullptr) return nullptr;
  return records::ParameterText(entry);
}
