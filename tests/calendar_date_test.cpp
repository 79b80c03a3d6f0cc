// calendar_date_test.cpp -- the host tool's calendar date for a day number.
//
// Checked against the day-counting oracle, which walks the calendar one day
// at a time and shares no code with the inverse under test.
#include "calendar_date.h"

#include <gtest/gtest.h>

#include "day_counter.h"

namespace {

// The two stretches whose numbers belong to other dates: year 0 repeats
// year -1, and 1582-10-05 to 10-14 repeat 10-15 to 10-24.
bool NumberIsShared(const CountedDate& date) {
  return date.year == 0 ||
         (date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14);
}

TEST(DayNumberToDate, GivesBackEveryCountedDateFromMinus4713To9999) {
  int checked = 0;
  for (CountedDate date = FirstCountedDate(); date.year <= 9999; date = NextCountedDate(date)) {
    if (NumberIsShared(date)) continue;
    dtshost::CalendarDate shown;
    ASSERT_TRUE(dtshost::DayNumberToDate(date.number, &shown)) << date.number;
    ASSERT_EQ(shown.year, date.year) << date.number;
    ASSERT_EQ(shown.month, date.month) << date.number;
    ASSERT_EQ(shown.day, date.day) << date.number;
    ASSERT_EQ(shown.gregorian, date.number >= 2299160) << date.number;
    ++checked;
  }
  EXPECT_EQ(checked, 5373483 + 1);  // every number from 0 to 9999-12-31's, once
}

TEST(ShowDayNumber, WritesTheDateWithItsCalendar) {
  const struct {
    std::int32_t number;
    const char* shown;
  } cases[] = {
      {2451544, "2000-01-01"},
      {2299160, "1582-10-15"},
      {2299159, "1582-10-04 Julian"},
      {1721423, "0001-01-01 Julian"},
      {1721422, "-1-12-31 Julian"},
      {1721117, "-1-03-01 Julian"},  // also year 0's February 29 and March 1
      {1356539, "-999-01-01 Julian"},
      {0, "-4713-01-01 Julian"},
      {5373483, "9999-12-31"},
      {-1, "invalid"},
      {-2, "invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(dtshost::ShowDayNumber(c.number), c.shown) << c.number;
}

}  // namespace
