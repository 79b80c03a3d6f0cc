// day_number.h -- validate a calendar date and count its day number.
//
// Day 0 is year -4713, January 1. The count follows the Julian calendar up to
// 1582-10-04 and the Gregorian calendar from 1582-10-15 on; from year 1 on a
// day number is the Julian Day Number minus one. Years are counted as
// written: -1 is the year before year 1, and year 0 is accepted too.
#pragma once

#include <cstdint>

namespace dtsconv {

// Days per month, indexed by month; entry 0 is never read. February's 28
// becomes 29 per call, from that call's year alone.
inline constexpr std::uint16_t kMonthLengths[13] = {0,  31, 28, 31, 30, 31, 30,
                                                    31, 31, 30, 31, 30, 31};

// The formula alone, for dates that DateToDayNumber accepted:
// year in [-4713, 32767], month in [1, 12], day in [1, month's length].
// Each product is formed in double precision and truncated toward zero on
// its own before the integers are added.
constexpr std::int32_t ComputeDayNumber(std::int16_t year, std::uint16_t month, std::uint16_t day) {
  // The year steps stay within signed 16 bits for every accepted date, so
  // 32-bit arithmetic gives the same values without narrowing at each step.
  // Years -1 and 0 both count as 0, -2 as -1, and so on.
  std::int32_t shifted_year = year < 0 ? year + 1 : year;  // [-4712, 32767]
  std::int32_t shifted_month = month;
  if (month <= 2) {     // January and February count as months 13 and 14 of the year before
    shifted_year -= 1;  // [-4713, 32766]
    shifted_month += 12;
  }  // shifted_month in [3, 14]
  // Grows with the date; 15821015.0 and above is on or after 1582-10-15,
  // January and February 1583 included.
  const double calendar_key = (shifted_year * 100.0 + shifted_month) * 100.0 + day;  // exact
  std::int32_t correction = 0;
  if (calendar_key >= 15821015.0) {
    const auto centuries = static_cast<std::int32_t>(shifted_year * 0.01);  // [15, 327]
    correction = centuries / 4 - centuries + 2;                             // [-244, -10]
  }
  const auto month_term = static_cast<std::int32_t>((shifted_month + 1) * 30.6001);  // [122, 459]
  const auto year_term = static_cast<std::int32_t>(shifted_year * 365.25);           // toward zero
  return month_term + year_term + correction + day + 1720994;
}

// Leap years: below 1582 every multiple of 4 (negative years and 0
// included); from 1582 on, multiples of 4 but not of 100, or of 400.
constexpr bool IsLeapYear(std::int16_t year) {
  if (year < 1582) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whether the calendar has the date, as DateToDayNumber validates it.
constexpr bool IsCalendarDate(std::int16_t year, std::uint16_t month, std::uint16_t day) {
  if (year < -4713) return false;
  const bool leap = IsLeapYear(year);
  if (month < 1 || month > 12) return false;
  const std::uint16_t length =
      static_cast<std::uint16_t>(kMonthLengths[month] + (month == 2 && leap));
  return day != 0 && day <= length;
}

// The day number of a date, or -1 when the calendar does not have it or it
// lies before -4713-01-01. The result lies in [-1, 13689324].
constexpr std::int32_t DateToDayNumber(std::int16_t year, std::uint16_t month, std::uint16_t day) {
  if (!IsCalendarDate(year, month, day)) return -1;
  return ComputeDayNumber(year, month, day);
}

// The worked rows, evaluated by the compiler.
static_assert(DateToDayNumber(2000, 1, 1) == 2451544);
static_assert(DateToDayNumber(1582, 10, 15) == 2299160);
static_assert(DateToDayNumber(1582, 10, 14) == 2299169);
static_assert(DateToDayNumber(1582, 10, 4) == 2299159);
static_assert(DateToDayNumber(1582, 10, 5) == DateToDayNumber(1582, 10, 15));
static_assert(DateToDayNumber(1600, 2, 29) == 2305506);
static_assert(DateToDayNumber(1700, 3, 1) == 2342031);
static_assert(DateToDayNumber(1500, 2, 29) == 2268991);
static_assert(DateToDayNumber(1, 1, 1) == 1721423);
static_assert(DateToDayNumber(0, 2, 29) == 1721117 && DateToDayNumber(0, 3, 1) == 1721117);
static_assert(DateToDayNumber(-5, 2, 28) == 1719655);
static_assert(DateToDayNumber(-4713, 1, 1) == 0);
static_assert(DateToDayNumber(9999, 12, 31) == 5373483);
static_assert(DateToDayNumber(32767, 12, 31) == 13689324);
static_assert(DateToDayNumber(1900, 2, 29) == -1 && DateToDayNumber(-4714, 12, 31) == -1);

}  // namespace dtsconv
