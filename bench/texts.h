// texts.h -- varied well-formed DateTimeStrings and the host records that carry them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host_call.h"

namespace bench {

// Enough texts that no branch predictor learns one date, few enough to stay
// in the first-level cache with their records.
inline constexpr std::size_t kTextCount = 1024;

// kTextCount DateTimeStrings of the form "yyyy/mm/dd hh:mm:ss.cc": valid
// dates from 1000 to 2999, on both sides of the calendar switch, at every
// time of day. The same texts on every run.
std::vector<std::string> VariedTexts();

// One laid-out call per text, for a function of result kind `kind`.
// The records refer to `texts`, which must outlive them.
std::vector<host::CallRecords> LaidOutCalls(const std::vector<std::string>& texts,
                                            host::ResultKind kind);

}  // namespace bench
