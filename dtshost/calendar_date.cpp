// calendar_date.cpp -- from a day number back to year, month and day.
#include "calendar_date.h"

#include <algorithm>
#include <charconv>

#include "decimal_digits.h"

namespace dtshost {

using host::WriteTwoDigits;

namespace {

constexpr std::int32_t kFirstDayOfYearOne = 1721423;  // 0001-01-01
constexpr std::int32_t kFirstGregorianDay = 2299160;  // 1582-10-15
constexpr std::int32_t kUnixEpochDay = 2440587;       // 1970-01-01
constexpr int kDaysInFourJulianYears = 4 * 365 + 1;

// Sets month and day from the 0-based day of the year.
void SetMonthAndDay(int day_of_year, bool leap, CalendarDate* date) {
  // The days before each month in a common year; in a leap year, one more
  // from March on.
  static constexpr int kDaysBefore[13] = {0,   31,  59,  90,  120, 151, 181,
                                          212, 243, 273, 304, 334, 365};
  int day = day_of_year;  // [0, 364] once February 29 is set apart
  if (leap && day >= 59) {
    if (day == 59) {
      date->month = 2;
      date->day = 29;
      return;
    }
    --day;
  }
  // A month has 28 to 31 days, so day / 32 is its month or the one before.
  int month = day >> 5;  // [0, 11], from 0 for January
  if (day >= kDaysBefore[month + 1]) ++month;
  date->month = month + 1;
  date->day = day - kDaysBefore[month] + 1;
}

// A run of Julian years from `first_year`, where the leap year stands at
// `leap_index` within each group of four; `offset` counts days from the
// run's first January 1.
void JulianDate(int first_year, int leap_index, std::int32_t offset, CalendarDate* date) {
  const int group = offset / kDaysInFourJulianYears;
  int rest = offset % kDaysInFourJulianYears;  // [0, 1460]
  int year_in_group = 0;
  for (; year_in_group < 3; ++year_in_group) {
    const int length = year_in_group == leap_index ? 366 : 365;
    if (rest < length) break;
    rest -= length;
  }
  date->year = first_year + 4 * group + year_in_group;
  date->gregorian = false;
  SetMonthAndDay(rest, year_in_group == leap_index, date);
}

// Gregorian date of a count of days from 1970-01-01 (after Howard Hinnant's
// civil_from_days), counted unsigned: every count here is at least 0, and
// an unsigned division by a constant is the shorter one.
void GregorianDate(std::int32_t days, CalendarDate* date) {
  const auto z = static_cast<std::uint32_t>(days + 719468);  // days from 0000-03-01
  const std::uint32_t era = z / 146097;
  const std::uint32_t day_of_era = z - era * 146097;  // [0, 146096]
  const std::uint32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) /
      365;  // [0, 399]
  const std::uint32_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // [0, 365]
  const std::uint32_t shifted_month = (5 * day_of_year + 2) / 153;  // [0, 11], March first
  date->day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date->month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  date->year = static_cast<int>(year_of_era + era * 400 + (date->month <= 2));
  date->gregorian = true;
}

}  // namespace

bool DayNumberToDate(std::int32_t day_number, CalendarDate* date) {
  if (day_number < 0) return false;
  if (day_number < kFirstDayOfYearOne) {
    // -4713 to -1: the leap years -4712, -4708, ... are the second of each four.
    JulianDate(-4713, 1, day_number, date);
  } else if (day_number < kFirstGregorianDay) {
    // 1 to 1582: the leap years 4, 8, ... are the fourth of each four.
    JulianDate(1, 3, day_number - kFirstDayOfYearOne, date);
  } else {
    GregorianDate(day_number - kUnixEpochDay, date);
  }
  return true;
}

char* WriteDayNumber(std::int32_t day_number, char* first) {
  CalendarDate date;
  if (!DayNumberToDate(day_number, &date)) {
    constexpr char kInvalid[] = "invalid";
    return std::copy(kInvalid, kInvalid + sizeof kInvalid - 1, first);
  }
  char* at = first;
  if (date.year >= 0 && date.year < 10000) {
    // Four digits, so years from 0 to 999 too, as in the text.
    at = WriteTwoDigits(static_cast<unsigned>(date.year) / 100, at);
    at = WriteTwoDigits(static_cast<unsigned>(date.year) % 100, at);
  } else {
    at = std::to_chars(at, first + kShownDateSize, date.year).ptr;
  }
  *at++ = '-';
  at = WriteTwoDigits(static_cast<unsigned>(date.month), at);
  *at++ = '-';
  at = WriteTwoDigits(static_cast<unsigned>(date.day), at);
  if (!date.gregorian) {
    constexpr char kJulian[] = " Julian";
    at = std::copy(kJulian, kJulian + sizeof kJulian - 1, at);
  }
  return at;
}

std::string ShowDayNumber(std::int32_t day_number) {
  char shown[kShownDateSize];
  return {shown, WriteDayNumber(day_number, shown)};
}

}  // namespace dtshost
