// time_conversions.h -- the time part of a DateTimeString, as text and as hundredths.
#pragma once

#include <cstddef>

// Characters 0 to 10 are the date part and its separator; the time part
// starts at character 11 and runs to the end of the text.
inline constexpr std::size_t kTimePartStart = 11;

// The time part of `text`: the text from character 11 on, or the empty text
// (the text's own NUL) when the text ends before character 11, so that
// nothing past a short text's NUL is read.
const char* TimePart(const char* text);

// Copies the time part into `buffer`, which holds `capacity` bytes (at least
// 1): at most capacity - 1 characters, then a NUL, and nothing past the NUL.
void CopyTimeString(const char* text, char* buffer, std::size_t capacity);

// The time part scanned as "%2s:%2s:%2s.%2s" and counted in hundredths of a
// second: h * 360000 + m * 6000 + s * 100 + c. Fields the scan leaves
// unfilled count as 0. The result lies in [-3294909, 36243999].
double TimeToHundredths(const char* text);
