// calendar_date.cpp -- from a day number back to year, month and day.
#include "calendar_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "decimal_digits.h"

namespace dtshost {

using host::WriteTwoDigits;

namespace {

constexpr std::int32_t kFirstDayOfYearOne = 1721423;        // 0001-01-01
constexpr std::int32_t kFirstGregorianDay = 2299160;        // 1582-10-15
constexpr std::int32_t kDaysFromMarchOfYearZero = 1721119;  // 0000-03-01, Gregorian
constexpr std::uint32_t kDaysInFourJulianYears = 4 * 365 + 1;
constexpr std::uint32_t kDaysInFourGregorianCenturies = 146097;
constexpr std::uint32_t kFirstDayOfJanuary = 306;  // in a year counted from March 1

// Each day of a year counted from March 1, the leap day last (day 365):
// its month and day, and the text "-MM-DD" that the host shows after the
// year. From March on, a month and day fall on the same day of such a
// year in a leap year as in a common one, which the calendar computed from
// January has not: one table serves both.
struct MonthAndDay {
  char text[6];
  std::uint8_t month;  // [1, 12]
  std::uint8_t day;    // [1, 31]
};
constexpr std::array<MonthAndDay, 366> kYearFromMarch = [] {
  // March to February, February with its leap day.
  constexpr int kLengths[12] = {31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 29};
  std::array<MonthAndDay, 366> days{};
  std::size_t at = 0;
  for (int shifted = 0; shifted < 12; ++shifted) {
    const int month = shifted < 10 ? shifted + 3 : shifted - 9;
    for (int day = 1; day <= kLengths[shifted]; ++day, ++at) {
      days[at] = {{'-', static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10),
                   '-', static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)},
                  static_cast<std::uint8_t>(month),
                  static_cast<std::uint8_t>(day)};
    }
  }
  return days;
}();

// A date as the year written and its day in kYearFromMarch.
struct YearAndDay {
  int year;
  std::uint32_t from_march;  // [0, 365]
  bool gregorian;
};

// A run of Julian years from `first_year`, where the leap year stands at
// `leap_index` within each group of four; `offset` counts days from the
// run's first January 1.
YearAndDay JulianDate(int first_year, std::uint32_t leap_index, std::uint32_t offset) {
  const std::uint32_t group = offset / kDaysInFourJulianYears;
  std::uint32_t rest = offset % kDaysInFourJulianYears;  // [0, 1460]
  std::uint32_t year_in_group = 0;
  for (; year_in_group < 3; ++year_in_group) {
    const std::uint32_t length = year_in_group == leap_index ? 366 : 365;
    if (rest < length) break;
    rest -= length;
  }
  // January and February come last in the year from March.
  const std::uint32_t march = 59 + (year_in_group == leap_index ? 1 : 0);
  const std::uint32_t from_march = rest < march ? rest + kFirstDayOfJanuary : rest - march;
  return {first_year + static_cast<int>(4 * group + year_in_group), from_march, false};
}

// Gregorian date of a count of days from 0000-03-01, by the affine
// functions of Neri and Schneider ("Euclidean affine functions and their
// application to calendar algorithms", 2022): each division by a constant
// is a multiplication, and the day of the year falls out of the year's.
// The count is taken apart into eras of 400 years first, so that four
// times it stays within 32 bits for any count.
YearAndDay GregorianDate(std::uint32_t days) {
  const std::uint32_t era = days / kDaysInFourGregorianCenturies;
  const std::uint32_t day_of_era = days - era * kDaysInFourGregorianCenturies;
  const std::uint32_t quarter_days = 4 * day_of_era + 3;
  const std::uint32_t century = quarter_days / kDaysInFourGregorianCenturies;  // [0, 3]
  const std::uint32_t day_of_century = quarter_days % kDaysInFourGregorianCenturies / 4;
  // 2939745 / 2^32 is 4 / 1461 closely enough for every day of a century:
  // the product's high word is the year of the century, its low word the
  // fraction of the year, from which the day comes.
  const std::uint64_t product = std::uint64_t{2939745} * (4 * day_of_century + 3);
  const auto year_of_century = static_cast<std::uint32_t>(product >> 32);
  const std::uint32_t from_march = static_cast<std::uint32_t>(product) / 2939745 / 4;
  const std::uint32_t year =
      400 * era + 100 * century + year_of_century + (from_march >= kFirstDayOfJanuary ? 1 : 0);
  return {static_cast<int>(year), from_march, true};
}

// The date of a day number, at least 0. Always inline: the tool writes a
// date on every row, and the common, Gregorian one then costs no call.
[[gnu::always_inline]] inline YearAndDay DateOf(std::int32_t day_number) {
  if (day_number < kFirstDayOfYearOne) {
    // -4713 to -1: the leap years -4712, -4708, ... are the second of each four.
    return JulianDate(-4713, 1, static_cast<std::uint32_t>(day_number));
  }
  if (day_number < kFirstGregorianDay) {
    // 1 to 1582: the leap years 4, 8, ... are the fourth of each four.
    return JulianDate(1, 3, static_cast<std::uint32_t>(day_number - kFirstDayOfYearOne));
  }
  return GregorianDate(static_cast<std::uint32_t>(day_number - kDaysFromMarchOfYearZero));
}

}  // namespace

bool DayNumberToDate(std::int32_t day_number, CalendarDate* date) {
  if (day_number < 0) return false;
  const YearAndDay found = DateOf(day_number);
  const MonthAndDay& in_year = kYearFromMarch[found.from_march];
  date->year = found.year;
  date->month = in_year.month;
  date->day = in_year.day;
  date->gregorian = found.gregorian;
  return true;
}

char* WriteDayNumber(std::int32_t day_number, char* first) {
  if (day_number < 0) {
    constexpr char kInvalid[] = "invalid";
    return std::copy(kInvalid, kInvalid + sizeof kInvalid - 1, first);
  }
  const YearAndDay found = DateOf(day_number);
  char* at = first;
  if (found.year >= 0 && found.year < 10000) {
    // Four digits, so years from 0 to 999 too, as in the text.
    at = WriteTwoDigits(static_cast<unsigned>(found.year) / 100, at);
    at = WriteTwoDigits(static_cast<unsigned>(found.year) % 100, at);
  } else {
    at = std::to_chars(at, first + kShownDateSize, found.year).ptr;
  }
  const MonthAndDay& in_year = kYearFromMarch[found.from_march];
  std::memcpy(at, in_year.text, sizeof in_year.text);
  at += sizeof in_year.text;
  if (!found.gregorian) {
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
