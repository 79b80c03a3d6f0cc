// input_lines.h -- DateTimeStrings one per line, and which of them can be evaluated.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "dtsconv.h"

namespace host {

// The longest text whose time part, from character 11 on, fits the String
// buffer whole: a longer one would come back cut from DTSToTimeString.
inline constexpr std::size_t kLongestText =
    DTSCONV_TIME_PART_START + DTSCONV_STRING_BUFFER_SIZE - 1;

// Reads the next line of `in` into `line`, without its line feed and
// without a carriage return before it; NUL bytes are kept. False at the end
// of the input, when nothing was read.
bool ReadLine(std::FILE* in, std::string* line);

// Why `text` cannot be passed to the library as a DateTimeString (it holds
// a NUL byte, or it is longer than kLongestText), or the empty text when it
// can be.
std::string UnreadableBecause(const std::string& text);

}  // namespace host
