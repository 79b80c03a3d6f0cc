// sscanf_reference.h -- what the three functions give for a text, from the C library.
//
// The fields are split by glibc's sscanf in the C locale with the same
// patterns, converted by strtol, and dated by the day counter's table. A
// field the scan leaves unfilled stays the empty text and so counts as 0,
// which is the library's choice for unfilled fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "day_table.h"
#include "dtsconv.h"

inline constexpr std::size_t kReferenceTimeStart = DTSCONV_TIME_PART_START;
inline constexpr std::size_t kStringBytes = DTSCONV_STRING_BUFFER_SIZE;  // NUL included

// The text from character 11 on, or the empty text for a shorter text.
inline const char* ReferenceTimePart(const char* text) {
  return std::strlen(text) >= kReferenceTimeStart ? text + kReferenceTimeStart : "";
}

inline std::int32_t ReferenceDayNumber(const char* text) {
  char year[5] = {}, month[3] = {}, day[3] = {};
  std::sscanf(text, "%4s/%2s/%2s", year, month, day);
  const auto y = static_cast<std::int16_t>(std::strtol(year, nullptr, 10));
  const auto m = static_cast<std::uint16_t>(std::strtol(month, nullptr, 10));
  const auto d = static_cast<std::uint16_t>(std::strtol(day, nullptr, 10));
  return CountedDayNumber(y, m, d);
}

inline double ReferenceHundredths(const char* text) {
  char h[3] = {}, m[3] = {}, s[3] = {}, c[3] = {};
  std::sscanf(ReferenceTimePart(text), "%2s:%2s:%2s.%2s", h, m, s, c);
  return static_cast<double>(std::strtol(h, nullptr, 10) * 360000 +
                             std::strtol(m, nullptr, 10) * 6000 +
                             std::strtol(s, nullptr, 10) * 100 + std::strtol(c, nullptr, 10));
}

// The time part as the String buffer holds it: at most 254 characters.
inline std::string ReferenceTimeString(const char* text) {
  return std::string(ReferenceTimePart(text)).substr(0, kStringBytes - 1);
}
