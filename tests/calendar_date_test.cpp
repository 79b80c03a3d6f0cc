// calendar_date_test.cpp -- the host tool's calendar date for a day number.
//
// Checked against the day-counting oracle, which walks the calendar one day
// at a time and shares no code with the inverse under test.
#include "calendar_date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "day_counter.h"

namespace {

// The two stretches whose numbers belong to other dates: year 0 repeats
// year -1, and 1582-10-05 to 10-14 repeat 10-15 to 10-24.
bool NumberIsShared(const CountedDate& date) {
  return date.year == 0 ||
         (date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14);
}

// The text that the host shows for a counted date, put together from the
// oracle's fields digit by digit into `text` (the walk writes five million
// of them: snprintf or a std::string each would take most of the test's
// time); its end.
char* ExpectedText(const CountedDate& date, char* text) {
  char* at = text;
  if (date.year < 0) *at++ = '-';
  const int magnitude = date.year < 0 ? -date.year : date.year;
  // Four digits at least for a year from 0 on; no more than it has below 0.
  char digits[8];
  int count = 0;
  for (int rest = magnitude; rest > 0 || count < (date.year < 0 ? 1 : 4); rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  while (count > 0) *at++ = digits[--count];
  for (const int part : {date.month, date.day}) {
    *at++ = '-';
    *at++ = static_cast<char>('0' + part / 10);
    *at++ = static_cast<char>('0' + part % 10);
  }
  if (date.number < 2299160) at = std::copy_n(" Julian", 7, at);
  return at;
}

// One walk for both: the fields, and the text that the tool writes on every row.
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
    char written[dtshost::kShownDateSize];
    char expected[dtshost::kShownDateSize];
    ASSERT_EQ(std::string_view(written, dtshost::WriteDayNumber(date.number, written) - written),
              std::string_view(expected, ExpectedText(date, expected) - expected))
        << date.number;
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
      {5373484, "10000-01-01"},
      {2147400000, "5874669-05-29"},
      {2147483647, "5874898-06-04"},  // the largest number that a Date holds
      {-1, "invalid"},
      {-2, "invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(dtshost::ShowDayNumber(c.number), c.shown) << c.number;
}

}  // namespace
