// date_function_test.cpp -- DTSToD through the exported function.
#include <cstdio>
#include <cstring>
#include <string>

#include "day_counter.h"
#include "library.h"

namespace {

// The counter's number for a date, walking from its first day.
std::int32_t CountedNumber(int year, int month, int day) {
  CountedDate date = FirstCountedDate();
  while (date.year != year || date.month != month || date.day != day) date = NextCountedDate(date);
  return date.number;
}

std::int32_t Date(const char* text) {
  const host::CallResult result =
      host::Call(EntryPointNamed("DTSToD"), host::ResultKind::Date, text);
  EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << text;
  return result.date;
}

TEST(DTSToD, ConvertsTheDatePart) {
  const struct {
    const char* text;
    std::int32_t number;
  } cases[] = {
      {"2000/01/01 12:34:56.78", 2451544},
      {"2000/01/01 12:00:00.00", 2451544},
      {"2000/01/01", 2451544},  // nothing after the day field matters
      {"2000/01/01garbage", 2451544},
      {"2000/02/30 00:00:00.00", -1},
      {"1582/10/04 00:00:00.00", 2299159},
      {"1582/10/15 00:00:00.00", 2299160},
      {"-999/01/01 00:00:00.00", 1356539},  // a negative year in four characters
      {"-004/02/29 00:00:00.00", 1720021},
      {"-001/02/29", -1},
      {"0000/02/29 00:00:00.00", 1721117},
      {"9999/12/31", 5373483},
      {"+200/01/01", CountedNumber(200, 1, 1)},  // a sign fills the year field too
      {" 2000/01/01", 2451544},                  // white space before a field is skipped
      {" 200/01/01", -1},                        // the year field takes "200/"
      {"  20/01/01", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Date(c.text), c.number) << c.text;
}

// Fields without digits convert to 0; a year of 0 is accepted, a month or
// day of 0 is not.
TEST(DTSToD, FieldsWithoutDigits) {
  EXPECT_EQ(Date("abcd/01/01"), 1721058);
  EXPECT_EQ(Date("2000/ab/01"), -1);
  EXPECT_EQ(Date("2000/01/cd"), -1);
  EXPECT_EQ(Date("----/01/01"), 1721058);
  EXPECT_EQ(Date("2000/-1/01"), -1);  // a negative month wraps above 12
  EXPECT_EQ(Date("2000/01/-1"), -1);
}

// Short and malformed date parts: unfilled fields count as 0.
TEST(DTSToD, ShortAndMalformedDateParts) {
  const char* invalid[] = {"",
                           "2000",
                           "2000/",
                           "2000/01",
                           "2000/01/",
                           "200/01/01",
                           "2000/1/1",
                           "2000-01-01",
                           "2000 /01/01",
                           "2000/01 /01",
                           ("\xA0"
                            "2000/01/01"),
                           "20000101",
                           "2000/0101"};
  for (const char* text : invalid) EXPECT_EQ(Date(text), -1) << text;
  // The month field takes "1/", which converts to 1, and the day is unfilled.
  EXPECT_EQ(Date("2000/1/"), -1);
  EXPECT_EQ(Date("2000/01/1"), 2451544);  // a one-digit day at the end of the text
  EXPECT_EQ(Date("2000/01/1 12:34:56.78"), 2451544);
}

// Every year that fits the four-character field, every month 0 to 13 and
// every day 0 to 32, through the export, against the day counter.
TEST(DTSToD, SweepAgainstTheDayCounter) {
  CountedDate next = FirstCountedDate();
  while (next.year < -999) next = NextCountedDate(next);
  auto call = EntryPointNamed("DTSToD");
  host::CallRecords records;
  char text[64];  // room for any int fields, as gcc's -Wformat-truncation counts them
  host::LayOut(records, text, host::ResultKind::Date);
  for (int year = -999; year <= 9999; ++year) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        if (year < 0)
          std::snprintf(text, sizeof text, "-%03d/%02d/%02d 00:00:00.00", -year, month, day);
        else
          std::snprintf(text, sizeof text, "%04d/%02d/%02d 00:00:00.00", year, month, day);
        ASSERT_EQ(call(host::AsCallBlock(records.block)), DTSCONV_NO_ERROR);
        std::int32_t got;
        std::memcpy(&got, records.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof got);
        const bool real = year == next.year && month == next.month && day == next.day;
        ASSERT_EQ(got, real ? next.number : -1) << text;
        if (real) next = NextCountedDate(next);
      }
    }
  }
  EXPECT_EQ(next.year, 10000);
}

}  // namespace
