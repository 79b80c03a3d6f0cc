// day_table.h -- every day number that the day counter gives, looked up by date.
//
// The table is filled once by walking the day counter from -4713-01-01
// to 32767-12-31, one day at a time; dates that the walk never reaches
// (February 30, month 0, day 32, years before -4713) hold -1. It never uses
// the conversion's formula, so it can judge it.
#pragma once

#include <cstdint>
#include <vector>

#include "day_counter.h"

inline constexpr int kFirstTableYear = -4713;
inline constexpr int kLastTableYear = 32767;

inline std::size_t DayTableIndex(int year, int month, int day) {
  return (static_cast<std::size_t>(year - kFirstTableYear) * 12 +
          static_cast<std::size_t>(month - 1)) *
             31 +
         static_cast<std::size_t>(day - 1);
}

inline const std::vector<std::int32_t>& DayTable() {
  static const std::vector<std::int32_t> table = [] {
    std::vector<std::int32_t> numbers(DayTableIndex(kLastTableYear + 1, 1, 1), -1);
    for (CountedDate date = FirstCountedDate(); date.year <= kLastTableYear;
         date = NextCountedDate(date)) {
      numbers[DayTableIndex(date.year, date.month, date.day)] = date.number;
    }
    return numbers;
  }();
  return table;
}

// The counted day number of a date, -1 when the counter has no such date.
inline std::int32_t CountedDayNumber(int year, int month, int day) {
  if (year < kFirstTableYear || year > kLastTableYear) return -1;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  return DayTable()[DayTableIndex(year, month, day)];
}
