// find_parameter.h -- the n-th parameter of a host call.
//
// Inline: every call of every entry point asks for position 1, which takes
// no step along the list and so folds down to reading the list's head.
#pragma once

#include <cstdint>

#include "records.h"

namespace dtsconv {

// The ParamEntry at `position` (counted from 1) of the block's list, or
// nullptr when the list is shorter. Position 1 takes no step along the list.
inline ParamEntry* FindParameter(const CallBlock* block, std::uint16_t position) {
  ParamEntry* entry = records::FirstParameter(block);
  for (std::uint16_t step = 1; step < position; ++step) {
    if (entry == nullptr) return nullptr;
    entry = records::NextParameter(entry);
  }
  return entry;
}

// The text of the call's first parameter, or nullptr when the block address
// is 0, it has no first parameter, or that parameter's text address is 0.
// Entry points answer ParameterMissing for nullptr and write nothing.
inline const char* FirstParameterText(const CallBlock* block) {
  // A host that passes no block, or a parameter without text, would
  // otherwise make us read through address 0 inside its process.
  if (block == nullptr) return nullptr;
  const ParamEntry* entry = FindParameter(block, 1);
  if (entry == nullptr) return nullptr;
  return records::ParameterText(entry);
}

}  // namespace dtsconv
