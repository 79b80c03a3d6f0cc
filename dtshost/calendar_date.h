// calendar_date.h -- the calendar date that a day number stands for.
//
// The inverse of the library's day numbering, for showing a DTSToDate result
// to a person: day 0 is -4713-01-01; years up to 1582-10-04 are Julian, with
// every fourth year a leap year (written years -4, -8, ... and 4, 8, ...), and
// the Gregorian calendar counts from 1582-10-15 on. Years are given as
// written, so -1 is the year before year 1. Year 0 and 1582-10-05 to 10-14
// share the numbers of other dates; this gives those other dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dtshost {

struct CalendarDate {
  int year = 0;
  int month = 0;  // [1, 12]
  int day = 0;    // [1, 31]
  bool gregorian = false;
};

// The date of `day_number`, or false when the number stands for no date
// (below 0; -1 is the library's "invalid date").
bool DayNumberToDate(std::int32_t day_number, CalendarDate* date);

// Room for a date as the host tool shows it.
inline constexpr std::size_t kShownDateSize = 24;

// The date as the host tool shows it: "2000-01-01", "1500-03-01 Julian",
// "-999-01-01 Julian", or "invalid" for a number that stands for no date.
// WriteDayNumber writes it from `first` on (at most kShownDateSize
// characters) and returns the end.
char* WriteDayNumber(std::int32_t day_number, char* first);
std::string ShowDayNumber(std::int32_t day_number);

}  // namespace dtshost
