// fixed_day_count_test.cpp -- the day numbers of the fast path, the wide
// reading with its integer count, against the formula in doubles and against
// the day counter, on every date of years 0 to 9999, and the wide date
// reading against the byte-by-byte one.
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

// The day number of "yyyy/mm/dd" as the fast path of DTSToD gives it: the
// wide reading with the integer count, or, for the dates that it declines,
// the byte-by-byte reading. `wide` says which one gave it.
std::int32_t FastPathDayNumber(const std::string& written, bool& wide) {
  alignas(64) char text[64] = {};  // where the wide loads may be made
  written.copy(text, written.size());
  std::int32_t day_number = 0;
  wide = WideFixedDateTextToDayNumber(text, day_number);
  if (!wide) {
    EXPECT_TRUE(FixedDateTextToDayNumber(text, day_number)) << written;
  }
  return day_number;
}

// Every year 0 to 9999, month 1 to 12 and day 1 to 31, in calendar order:
// each candidate that CheckFixedDate accepts must be the counter's next
// date, and every date the counter reaches but February 29 must be
// accepted; its number on the fast path must be the formula's and the
// counter's, and only the dates of the switch block may leave the integer
// count.
TEST(FixedDayCount, AgreesWithTheFormulaAndTheCounterOnEveryAcceptedDate) {
  CountedDate next = FirstCountedDate();
  while (next.year < 0) next = NextCountedDate(next);
  std::int64_t counted = 0;
  for (std::uint32_t year = 0; year <= 9999; ++year) {
    for (std::uint32_t month = 1; month <= 12; ++month) {
      for (std::uint32_t day = 1; day <= 31; ++day) {
        const FixedDate date{year, month, day};
        const bool real = next.year == static_cast<int>(year) &&
                          next.month == static_cast<int>(month) &&
                          next.day == static_cast<int>(day);
        const FixedDateCheck check = CheckFixedDate(date);
        if (check == FixedDateCheck::kInCalendar) {
          const std::string text =
              DateText(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
          ASSERT_TRUE(real) << text << " is no date";
          bool wide = false;
          const std::int32_t fast = FastPathDayNumber(text, wide);
          const std::int32_t formula =
              ComputeDayNumber(static_cast<std::int16_t>(year), static_cast<std::uint16_t>(month),
                               static_cast<std::uint16_t>(day));
          ASSERT_EQ(fast, formula) << text;
          ASSERT_EQ(fast, next.number) << text;
          ASSERT_EQ(wide, DayCountBlock(year, MonthDayIndex(month, day)) != kSwitchBlock) << text;
          ++counted;
        } else {
          ASSERT_TRUE(!real || (month == 2 && day == 29)) << year << "-" << month << "-" << day;
        }
        if (real) next = NextCountedDate(next);
      }
    }
  }
  EXPECT_EQ(next.year, 10000);      // the counter was walked through year 9999
  EXPECT_EQ(counted, 10000 * 365);  // every date but February 29
}

// The worked dates, among them the ends of the switch block, which the
// integer count leaves to the formula.
TEST(FixedDayCount, GivesTheWorkedDates) {
  const struct {
    const char* text;
    std::int32_t day_number;
    bool wide;
  } cases[] = {
      {"2000/01/01", 2451544, true},
      {"1582/10/15", 2299160, false},
      {"1582/10/04", 2299159, false},
      {"1584/03/01", ComputeDayNumber(1584, 3, 1), true},
      {"1580/02/28", ComputeDayNumber(1580, 2, 28), true},
      {"0000/01/01", 1721058, true},
      {"0000/02/28", ComputeDayNumber(0, 2, 28), true},
      {"0000/03/01", 1721117, true},
      {"1700/03/01", 2342031, true},
      {"9999/12/31", 5373483, true},
  };
  for (const auto& c : cases) {
    bool wide = false;
    EXPECT_EQ(FastPathDayNumber(c.text, wide), c.day_number) << c.text;
    EXPECT_EQ(wide, c.wide) << c.text;
  }
}

// The wide reading and the integer count give what the byte-by-byte
// reading and the formula give, on every candidate text "yyyy/mm/dd" of
// those years with month 0 to 20 and day 0 to 40, placed where the wide
// loads may be made. They decline February 29 and the switch block, and
// the months from 20 and days from 40 on, whose tens digit the wide
// reading does not take; every other text they convert.
TEST(FixedDayCount, TheWideReadingAgreesWithTheByteByByteOne) {
  alignas(64) char text[64] = {};
  for (int year = 0; year <= 9999; ++year) {
    for (int month = 0; month <= 20; ++month) {
      for (int day = 0; day <= 40; ++day) {
        const std::string written = DateText(year, month, day);
        written.copy(text, written.size());
        std::int32_t wide = 0;
        std::int32_t byte_by_byte = 0;
        ASSERT_TRUE(FixedDateTextToDayNumber(text, byte_by_byte) || (month == 2 && day == 29))
            << text;
        const bool declined =
            (month == 2 && day == 29) || month >= 20 || day >= 40 ||
            (byte_by_byte != -1 &&
             DayCountBlock(static_cast<std::uint32_t>(year),
                           MonthDayIndex(static_cast<std::uint32_t>(month),
                                         static_cast<std::uint32_t>(day))) == kSwitchBlock);
        ASSERT_EQ(WideFixedDateTextToDayNumber(text, wide), !declined) << text;
        if (!declined) {
          ASSERT_EQ(wide, byte_by_byte) << text;
        }
      }
    }
  }
}

}  // namespace
