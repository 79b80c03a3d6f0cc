// date_conversion.h -- the date part of a DateTimeString as a day number.
#pragma once

#include <cstdint>

#include "day_number.h"
#include "fixed_layout.h"

namespace dtsconv {

// What the calendar says of a date part read by ReadFixedDate, as
// DateToDayNumber validates it: its values fit DateToDayNumber's widths
// unchanged (year in [0, 9999], month and day in [0, 99]) and the year is
// never below -4713. Days 1 to 28 are in every month and the month's length
// decides days 29 to 31, except for February 29, which alone needs the leap
// rule and is left to DateToDayNumber, out of the common path.
enum class FixedDateCheck { kInCalendar, kNotInCalendar, kFebruary29 };

// The months of 31 days in kMonthLengths, as bits of one constant: every
// month but February has 30 days or 31, and the check needs no table load.
inline constexpr std::uint32_t kLongMonths = [] {
  std::uint32_t bits = 0;
  for (std::uint32_t month = 1; month <= 12; ++month)
    bits |= (kMonthLengths[month] == 31 ? 1u : 0u) << month;
  return bits;
}();

constexpr FixedDateCheck CheckFixedDate(const FixedDate& date) {
  if (date.month - 1 > 11) return FixedDateCheck::kNotInCalendar;  // month 0 wraps
  if (date.day - 1 < 28) return FixedDateCheck::kInCalendar;       // day 0 wraps
  if (date.day == 0) return FixedDateCheck::kNotInCalendar;
  if (date.month == 2)
    return date.day == 29 ? FixedDateCheck::kFebruary29 : FixedDateCheck::kNotInCalendar;
  return date.day <= 30 + ((kLongMonths >> date.month) & 1) ? FixedDateCheck::kInCalendar
                                                            : FixedDateCheck::kNotInCalendar;
}

static_assert([] {
  for (std::uint32_t month = 1; month <= 12; ++month) {
    for (std::uint32_t day = 1; day <= 31; ++day) {
      const FixedDateCheck check = CheckFixedDate({2001, month, day});
      const bool in_month = day <= kMonthLengths[month];
      if (month == 2 && day == 29) {
        if (check != FixedDateCheck::kFebruary29) return false;
      } else if (check !=
                 (in_month ? FixedDateCheck::kInCalendar : FixedDateCheck::kNotInCalendar)) {
        return false;
      }
    }
  }
  return CheckFixedDate({2001, 0, 1}) == FixedDateCheck::kNotInCalendar &&
         CheckFixedDate({2001, 13, 1}) == FixedDateCheck::kNotInCalendar &&
         CheckFixedDate({2001, 1, 0}) == FixedDateCheck::kNotInCalendar &&
         CheckFixedDate({2001, 1, 32}) == FixedDateCheck::kNotInCalendar;
}());

// The date part scanned as "%4s/%2s/%2s" from character 0, each field turned
// into an integer (the year narrowed to signed 16 bits, month and day to
// unsigned 16 bits) and validated. Fields the scan leaves unfilled count as
// 0. Nothing after the day field is read. A date the calendar does not have
// gives -1. Any text: the general path.
std::int32_t ScannedDateToDayNumber(const char* text);

// The day number of a well-formed date part, read by position, into
// `day_number`; false when the text needs the scanner's path (any other
// text, and February 29, which alone needs the leap rule).
inline bool FixedDateTextToDayNumber(const char* text, std::int32_t& day_number) {
  FixedDate date;
  if (!ReadFixedDate(text, date)) return false;
  switch (CheckFixedDate(date)) {
    case FixedDateCheck::kInCalendar:
      day_number = ComputeDayNumber(static_cast<std::int16_t>(date.year),
                                    static_cast<std::uint16_t>(date.month),
                                    static_cast<std::uint16_t>(date.day));
      return true;
    case FixedDateCheck::kNotInCalendar:
      day_number = -1;
      return true;
    case FixedDateCheck::kFebruary29:
      break;
  }
  return false;
}

// The pattern that the general path scans the date part by (year, month, day),
// named here so that an explanation of a text walks the same one.
inline constexpr char kDatePartPattern[] = "%4s/%2s/%2s";

}  // namespace dtsconv
