// fixed_day_count.h -- the day number of a checked fixed date, in integers.
//
// ComputeDayNumber states the count as its formula is written, in doubles,
// and stays the general path and the reference. For the dates that
// CheckFixedDate accepts (year in [0, 9999], a month and a day that the
// month has, February 29 excluded) the same number comes from integers and
// three small tables, all filled at compile time from the formula and from
// CheckFixedDate themselves:
//
//   day number = 365 x year + kBlockDays[block] + kMonthDayDays[40 x month + day]
//
// kMonthDayDays holds the month term and the day, or says that the calendar
// has no such day (so one read also checks the date). The block,
// (shifted year + 4) / 4, numbers the four-year block of the shifted year
// (January and February count with the year before). Within one block the
// formula's year term beyond 365 x shifted year (shifted year / 4,
// truncated toward zero) and its century correction do not change, so one
// entry per block holds both: the century turns at multiples of 100, which
// are multiples of 4, and block 0 is shifted year -1 alone (January and
// February of year 0). The one block in which the correction starts,
// shifted years 1580 to 1583 around 1582-10-15, keeps the formula in
// doubles. The tests compare the count with the day counter on every
// candidate date; the worked dates at the end of this file pin it here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "date_conversion.h"
#include "day_number.h"
#include "fixed_layout.h"

namespace dtsconv {

// The tables are the library's own: hidden, position-independent code reads
// them at a fixed distance from its own address instead of looking their
// address up first.
#pragma GCC visibility push(hidden)

// January and February count as months 13 and 14 of the year before.
constexpr std::uint32_t YearShift(std::uint32_t month) {
  return month <= 2 ? 1 : 0;
}

// For each month (index 1 to 12): the formula's month term and constant,
// that is ComputeDayNumber on day 0 of the month in a year of 0 days, less
// 365 for the year it takes back in January and February, so that
// 365 x year serves every month.
inline constexpr std::array<std::int32_t, 13> kMonthDays = [] {
  std::array<std::int32_t, 13> days{};
  for (std::uint32_t month = 1; month <= 12; ++month) {
    // Year 0 shifts to 0 from March on, and year 1 to 0 in January and February.
    const auto year = static_cast<std::int16_t>(YearShift(month));
    days[month] = ComputeDayNumber(year, static_cast<std::uint16_t>(month), 1) - 1 -
                  static_cast<std::int32_t>(YearShift(month)) * 365;  // [1721057, 1721391]
  }
  return days;
}();

// The index of a month and a day: 40 x month + day, for months 0 to 19 and
// days 0 to 39, what a date part with tens digits of 0 or 1 for the month
// and 0 to 3 for the day can hold.
constexpr std::uint32_t MonthDayIndex(std::uint32_t month, std::uint32_t day) {
  return 40 * month + day;
}
inline constexpr std::uint32_t kMonthDayCount = MonthDayIndex(19, 39) + 1;

// What kMonthDayDays holds for a month and day that no year has, and for
// February 29, which alone needs the leap rule.
inline constexpr std::int32_t kNoSuchDay = -1;
inline constexpr std::int32_t kLeapDay = -2;

// For each month and day: kMonthDays[month] + day where CheckFixedDate
// accepts them, else kNoSuchDay or kLeapDay, as CheckFixedDate says. One
// table read both checks a date and gives its share of the count.
inline constexpr std::array<std::int32_t, kMonthDayCount> kMonthDayDays = [] {
  std::array<std::int32_t, kMonthDayCount> days{};
  for (std::uint32_t month = 0; month <= 19; ++month) {
    for (std::uint32_t day = 0; day <= 39; ++day) {
      std::int32_t& entry = days[MonthDayIndex(month, day)];
      switch (CheckFixedDate({2001, month, day})) {  // the year is not read
        case FixedDateCheck::kInCalendar:
          entry = kMonthDays[month] + static_cast<std::int32_t>(day);  // [1721058, 1721422]
          break;
        case FixedDateCheck::kNotInCalendar:
          entry = kNoSuchDay;
          break;
        case FixedDateCheck::kFebruary29:
          entry = kLeapDay;
          break;
      }
    }
  }
  return days;
}();

// For each month and day, 4 less the month's year shift: the block of a
// date is (year + kBlockBias[month_day]) / 4, a table read instead of a
// compare.
inline constexpr std::array<std::uint8_t, kMonthDayCount> kBlockBias = [] {
  std::array<std::uint8_t, kMonthDayCount> bias{};
  for (std::uint32_t month = 0; month <= 19; ++month) {
    for (std::uint32_t day = 0; day <= 39; ++day)
      bias[MonthDayIndex(month, day)] = static_cast<std::uint8_t>(4 - YearShift(month));
  }
  return bias;
}();

// The block of a date: (shifted year + 4) / 4, in [0, 2500].
constexpr std::uint32_t DayCountBlock(std::uint32_t year, std::uint32_t month_day) {
  return (year + kBlockBias[month_day]) / 4;
}

inline constexpr std::uint32_t kBlockCount = DayCountBlock(9999, MonthDayIndex(12, 31)) + 1;
// The block of shifted years 1580 to 1583, in which the correction starts.
inline constexpr std::uint32_t kSwitchBlock = DayCountBlock(1582, MonthDayIndex(10, 15));

// For each block: ComputeDayNumber's result beyond 365 x year, the month's
// entry and the day, on the first day of March of the block's first
// shifted year (and on January 1 of year 0 for block 0). The switch
// block's entry is not read.
inline constexpr std::array<std::int32_t, kBlockCount> kBlockDays = [] {
  std::array<std::int32_t, kBlockCount> days{};
  days[0] = ComputeDayNumber(0, 1, 1) - kMonthDays[1] - 1;  // 0
  for (std::uint32_t block = 1; block < kBlockCount; ++block) {
    const std::uint32_t year = 4 * (block - 1);
    days[block] = ComputeDayNumber(static_cast<std::int16_t>(year), 3, 1) - kMonthDays[3] - 1 -
                  365 * static_cast<std::int32_t>(year);  // [0, 2426]
  }
  return days;
}();

#pragma GCC visibility pop

// The count of a date outside the switch block: 365 x year [0, 3649635] + its block's entry
// [0, 2426] + its kMonthDayDays entry [1721058, 1721422], in [1721058, 5373483].
constexpr std::int32_t BlockDayNumber(std::uint32_t year, std::uint32_t block,
                                      std::int32_t month_day_days) {
  return 365 * static_cast<std::int32_t>(year) + kBlockDays[block] + month_day_days;
}

// An entry of a table of 32-bit entries, for the checks below, read through
// data(): evaluating the tables' operator[] at compile time makes GCC write
// other debug information for the library, and so other bytes into the
// DLL's debug link.
template <std::size_t N>
constexpr std::int32_t CheckedEntry(const std::array<std::int32_t, N>& table, std::size_t index) {
  return table.data()[index];  // NOLINT(readability-simplify-subscript-expr): see above
}

// The count that the tables give for a date CheckFixedDate accepts outside
// the switch block, the sum of BlockDayNumber, for the checks below.
constexpr std::int32_t TableDayNumber(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
  const std::uint32_t month_day = MonthDayIndex(month, day);
  return 365 * static_cast<std::int32_t>(year) +
         CheckedEntry(kBlockDays, DayCountBlock(year, month_day)) +
         CheckedEntry(kMonthDayDays, month_day);
}

// The worked dates, evaluated by the compiler. From year 1 on each is the
// Julian Day Number less one. Year 0 counts as year -1, the year before
// year 1: from March 1 on its dates are the Julian Day Number of that date
// less one, and January 1 to February 28 the Julian Day Number itself
// (0-01-01 gives 1721058), since the formula's quarter day a year is
// truncated toward zero.
static_assert(TableDayNumber(2000, 1, 1) == 2451544);
static_assert(TableDayNumber(2000, 3, 1) == 2451604 && TableDayNumber(2000, 4, 30) == 2451664);
static_assert(TableDayNumber(1970, 1, 1) == 2440587);
static_assert(TableDayNumber(1700, 2, 28) == 2342030 && TableDayNumber(1700, 3, 1) == 2342031);
static_assert(TableDayNumber(1600, 3, 1) == 2305507);
static_assert(TableDayNumber(1500, 3, 1) == 2268992);
static_assert(TableDayNumber(4, 3, 1) == 1722578);
static_assert(TableDayNumber(1, 1, 1) == 1721423 && TableDayNumber(1, 2, 28) == 1721481);
static_assert(TableDayNumber(0, 1, 1) == 1721058 && TableDayNumber(0, 2, 28) == 1721116);
static_assert(TableDayNumber(0, 3, 1) == 1721117 && TableDayNumber(0, 12, 31) == 1721422);
static_assert(TableDayNumber(9999, 12, 31) == 5373483);
// The last date before the switch block and the first after it.
static_assert(TableDayNumber(1580, 2, 28) == 2298210 && TableDayNumber(1584, 3, 1) == 2299663);
// The switch block, from 1580-03-01 to 1584-02-29, 1582-10-04 and 10-15 among its dates, which
// keep the formula (2299159 and 2299160).
static_assert(DayCountBlock(1580, MonthDayIndex(3, 1)) == kSwitchBlock &&
              DayCountBlock(1582, MonthDayIndex(10, 4)) == kSwitchBlock &&
              DayCountBlock(1582, MonthDayIndex(10, 15)) == kSwitchBlock &&
              DayCountBlock(1584, MonthDayIndex(2, 28)) == kSwitchBlock &&
              DayCountBlock(1580, MonthDayIndex(2, 28)) == kSwitchBlock - 1 &&
              DayCountBlock(1584, MonthDayIndex(3, 1)) == kSwitchBlock + 1);
// The days that no year has, and February 29, which the leap rule decides.
static_assert(CheckedEntry(kMonthDayDays, MonthDayIndex(2, 29)) == kLeapDay);
static_assert(CheckedEntry(kMonthDayDays, MonthDayIndex(2, 30)) == kNoSuchDay &&
              CheckedEntry(kMonthDayDays, MonthDayIndex(4, 31)) == kNoSuchDay &&
              CheckedEntry(kMonthDayDays, MonthDayIndex(0, 1)) == kNoSuchDay &&
              CheckedEntry(kMonthDayDays, MonthDayIndex(13, 1)) == kNoSuchDay &&
              CheckedEntry(kMonthDayDays, MonthDayIndex(1, 0)) == kNoSuchDay &&
              CheckedEntry(kMonthDayDays, MonthDayIndex(12, 32)) == kNoSuchDay);

}  // namespace dtsconv
