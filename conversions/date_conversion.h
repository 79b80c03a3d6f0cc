// date_conversion.h -- the date part of a DateTimeString as a day number.
#pragma once

#include <cstdint>

// The date part scanned as "%4s/%2s/%2s" from character 0, each field turned
// into an integer (the year narrowed to signed 16 bits, month and day to
// unsigned 16 bits) and validated. Fields the scan leaves unfilled count as
// 0. Nothing after the day field is read. A date the calendar does not have
// gives -1.
std::int32_t DateTextToDayNumber(const char* text);
