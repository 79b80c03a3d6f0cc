// fixed_day_count_test.cpp -- the day numbers of the fast path, the wide
// reading with its integer count, against the day counter on every candidate
// date part of years 0 to 9999, and on the worked dates.
#include "fixed_day_count.h"

#include <gtest/gtest.h>

#include <string>

#include "date_conversion.h"
#include "day_counter.h"
#include "wide_date_conversion.h"

namespace {

using namespace dtsconv;

// "yyyy/mm/dd" for year [0, 9999], month and day [0, 99].
std::string DateText(int year, int month, int day) {
  std::string text = "0000/00/00";
  for (int at = 3; at >= 0; --at, year /= 10)
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + year % 10);
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + day / 10);
  text[9] = static_cast<char>('0' + day % 10);
  return text;
}

// The dates of shifted years 1580 to 1583 (January and February count with
// the year before): 1580-03-01 to 1584-02-29, where the century correction
// starts and the integer count leaves the count to the formula.
bool InSwitchBlock(int year, int month) {
  const int shifted_year = month <= 2 ? year - 1 : year;
  return shifted_year >= 1580 && shifted_year <= 1583;
}

// The day number of "yyyy/mm/dd" as the fast path of DTSToD gives it: the
// wide reading with the integer count, or, for the dates that it declines,
// the byte-by-byte reading, which leaves only February 29 to the scanner.
// `wide` says whether the wide reading gave it.
std::int32_t FastPathDayNumber(const std::string& written, bool& wide) {
  alignas(64) char text[64] = {};  // where the wide loads may be made
  written.copy(text, written.size());
  std::int32_t day_number = 0;
  wide = WideFixedDateTextToDayNumber(text, day_number);
  if (!wide && !FixedDateTextToDayNumber(text, day_number))
    day_number = ScannedDateToDayNumber(text);
  return day_number;
}

// Every candidate text of years 0 to 9999, month 0 to 20 and day 0 to 40,
// in calendar order against the counter: the counter's number for each date
// it reaches, -1 for every other text. The wide reading declines exactly
// February 29, the dates of the switch block, and the months from 20 and
// days from 40 on, whose tens digit it does not take.
TEST(FixedDayCount, EveryCandidateDateGivesTheCountersNumber) {
  CountedDate next = FirstCountedDate();
  while (next.year < 0) next = NextCountedDate(next);
  std::int64_t counted_wide = 0;
  for (int year = 0; year <= 9999; ++year) {
    for (int month = 0; month <= 20; ++month) {
      for (int day = 0; day <= 40; ++day) {
        const bool real = next.year == year && next.month == month && next.day == day;
        const std::string text = DateText(year, month, day);
        bool wide = false;
        ASSERT_EQ(FastPathDayNumber(text, wide), real ? next.number : -1) << text;
        const bool declined = (month == 2 && day == 29) || month >= 20 || day >= 40 ||
                              (real && InSwitchBlock(year, month));
        ASSERT_EQ(wide, !declined) << text;
        counted_wide += wide && real;
        if (real) next = NextCountedDate(next);
      }
    }
  }
  EXPECT_EQ(next.year, 10000);  // the counter was walked through year 9999
  // Every date but February 29 and the 4 x 365 dates of the switch block.
  EXPECT_EQ(counted_wide, 10000 * 365 - 4 * 365);
}

// The worked dates, among them the ends of the switch block and the dates
// around it.
TEST(FixedDayCount, GivesTheWorkedDates) {
  const struct {
    const char* text;
    std::int32_t day_number;
    bool wide;
  } cases[] = {
      {"2000/01/01", 2451544, true},  {"1582/10/15", 2299160, false},
      {"1582/10/04", 2299159, false}, {"1583/01/01", 2299238, false},
      {"1580/02/28", 2298210, true},  {"1584/03/01", 2299663, true},
      {"0000/01/01", 1721058, true},  {"0000/02/29", 1721117, false},
      {"0000/03/01", 1721117, true},  {"1700/03/01", 2342031, true},
      {"2000/02/29", 2451603, false}, {"9999/12/31", 5373483, true},
  };
  for (const auto& c : cases) {
    bool wide = false;
    EXPECT_EQ(FastPathDayNumber(c.text, wide), c.day_number) << c.text;
    EXPECT_EQ(wide, c.wide) << c.text;
  }
}

}  // namespace
