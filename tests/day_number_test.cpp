// day_number_test.cpp -- DateToDayNumber against the day counter, for every candidate date.
#include "day_number.h"

#include <gtest/gtest.h>

#include "day_counter.h"

namespace {

using namespace dtsconv;

// Every year from -4713 to 32767, month 0 to 13 and day 0 to 32, in calendar
// order: a candidate is a real date exactly when it is the counter's next
// date, and then it must have the counter's number; any other gives -1.
TEST(DateToDayNumber, AgreesWithTheDayCounterOnEveryCandidate) {
  CountedDate next = FirstCountedDate();
  std::int64_t real_dates = 0;
  for (int year = -4713; year <= 32767; ++year) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        const std::int32_t got =
            DateToDayNumber(static_cast<std::int16_t>(year), static_cast<std::uint16_t>(month),
                            static_cast<std::uint16_t>(day));
        if (year == next.year && month == next.month && day == next.day) {
          ASSERT_EQ(got, next.number) << year << "-" << month << "-" << day;
          next = NextCountedDate(next);
          ++real_dates;
        } else {
          ASSERT_EQ(got, -1) << year << "-" << month << "-" << day << " is no date";
        }
      }
    }
  }
  EXPECT_EQ(next.year, 32768);  // the counter was walked to its end
  EXPECT_GT(real_dates, 13689324);
}

// Years before -4713 and months and days far out of range.
TEST(DateToDayNumber, RejectsWhatTheCalendarDoesNotHave) {
  const struct {
    int year, month, day;
  } invalid[] = {
      {-4714, 12, 31},  {-32768, 1, 1},   {-4713, 2, 29},       {2000, 4, 31}, {1900, 2, 29},
      {1700, 2, 29},    {2100, 2, 29},    {1, 2, 29},           {-1, 2, 29},   {-5, 2, 29},
      {2000, 65535, 1}, {2000, 1, 65535}, {2000, 65535, 65535},
  };
  for (const auto& d : invalid) {
    EXPECT_EQ(
        DateToDayNumber(static_cast<std::int16_t>(d.year), static_cast<std::uint16_t>(d.month),
                        static_cast<std::uint16_t>(d.day)),
        -1)
        << d.year << "-" << d.month << "-" << d.day;
  }
}

// The published figures, as a reader would check them by hand.
TEST(DateToDayNumber, KnownDays) {
  const struct {
    int year, month, day;
    std::int32_t number;
  } known[] = {
      {1970, 1, 1, 2440587},   {2000, 2, 29, 2451603},    {2000, 4, 30, 2451664},
      {1700, 2, 28, 2342030},  {1500, 3, 1, 2268992},     {1582, 10, 5, 2299160},
      {1582, 10, 24, 2299169}, {1583, 1, 1, 2299238},     {4, 2, 29, 1722577},
      {0, 1, 1, 1721058},      {-1, 1, 1, 1721058},       {0, 12, 31, 1721422},
      {-1, 12, 31, 1721422},   {1, 1, 1, 1721423},        {-1, 3, 1, 1721117},
      {-4, 2, 29, 1720021},    {-4, 3, 1, 1720022},       {-5, 3, 1, 1719656},
      {-999, 1, 1, 1356539},   {-4712, 2, 29, 424},       {-4713, 3, 1, 59},
      {9999, 12, 31, 5373483}, {32767, 12, 31, 13689324},
  };
  for (const auto& d : known) {
    EXPECT_EQ(
        DateToDayNumber(static_cast<std::int16_t>(d.year), static_cast<std::uint16_t>(d.month),
                        static_cast<std::uint16_t>(d.day)),
        d.number)
        << d.year << "-" << d.month << "-" << d.day;
  }
}

}  // namespace
