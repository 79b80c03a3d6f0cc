// day_counter.h -- an independent oracle for day numbers: count the days.
//
// Walks the calendar one day at a time from -4713-01-01, which is day 0,
// with its own month lengths and leap rules, and never uses the conversion's
// formula. Two stretches repeat numbers, as the day numbering defines them:
// year 0 repeats the numbers of year -1 (its February 29 shares the number of
// its March 1), and 1582-10-05 to 10-14 repeat the numbers of 10-15 to 10-24.
#pragma once

#include <cstdint>

struct CountedDate {
  int year;
  int month;
  int day;
  std::int32_t number;
};

inline bool CounterLeapYear(int year) {
  if (year < 1582) return year % 4 == 0;  // Julian: every fourth year, 0 and negatives too
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

inline int CounterMonthLength(int year, int month) {
  switch (month) {
    case 2:
      return CounterLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// The first date of the count.
inline CountedDate FirstCountedDate() {
  return {-4713, 1, 1, 0};
}

// The date after `date`, with its number.
inline CountedDate NextCountedDate(CountedDate date) {
  std::int32_t number = date.number + 1;
  // Within year 0, February 29 and March 1 share a number.
  if (date.year == 0 && date.month == 2 && date.day == 29) number = date.number;
  // 1582-10-15 takes the number that 10-05 had; the ten days before repeat ahead.
  if (date.year == 1582 && date.month == 10 && date.day == 14) number = date.number - 9;
  if (++date.day > CounterMonthLength(date.year, date.month)) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
      // Year 0 starts again at the number of -1-01-01, 364 days back.
      if (date.year == 0) number = date.number - 364;
    }
  }
  date.number = number;
  return date;
}
