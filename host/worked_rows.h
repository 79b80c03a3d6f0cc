// worked_rows.h -- DateTimeStrings with their results worked out by hand.
//
// Each day number is a Julian Day Number from the almanac less one
// (2000-01-01 is JDN 2451545), or -1 for a date that the calendar does not
// have; each time in hundredths is h * 360000 + m * 6000 + s * 100 + c done
// by hand on the fields that the scan fills; the time string is the text
// from character 11 on. None of them is computed by the conversions' own
// code. They take every path through the conversions: well-formed texts on
// both sides of the calendar switch, signed, invalid, shifted, short, empty
// and white-space-laden ones. They are the known answers of dtshost --check,
// and the expected results of the tests that load the library or convert
// from many threads at once.
#pragma once

#include <cstdint>

namespace host {

struct WorkedRow {
  const char* text;
  std::int32_t date;        // DTSToDate
  const char* time_string;  // DTSToTimeString
  double seconds;           // DTSToSeconds, in hundredths
};

inline constexpr WorkedRow kWorkedRows[] = {
    {"2000/01/01 12:34:56.78", 2451544, "12:34:56.78", 4529678},
    // The last Julian day and the first Gregorian one.
    {"1582/10/04 23:59:59.99", 2299159, "23:59:59.99", 8639999},
    {"1582/10/15 00:00:00.00", 2299160, "00:00:00.00", 0},
    // A Gregorian leap day of a year divisible by 400, and Julian ones.
    {"1600/02/29 06:00:00.00", 2305506, "06:00:00.00", 2160000},
    {"1500/02/29 00:00:01.00", 2268991, "00:00:01.00", 100},
    {"0000/02/29", 1721117, "", 0},
    {"0001/01/01 00:01:00.00", 1721423, "00:01:00.00", 6000},
    {"1970/01/01 1:23:45.67", 2440587, "1:23:45.67", 360000},
    {"9999/12/31 23:59:59.99", 5373483, "23:59:59.99", 8639999},
    // Signed fields.
    {"-999/01/01 -9:-9:-9.-9", 1356539, "-9:-9:-9.-9", -3294909},
    // Dates that the calendar does not have.
    {"1900/02/29 00:00:00.00", -1, "00:00:00.00", 0},
    {"2000/13/01 10:00:00.00", -1, "10:00:00.00", 3600000},
    {"2000/02/30 00:00:00.50", -1, "00:00:00.50", 50},
    {"2000/02/30 12:34:56", -1, "12:34:56", 4529600},
    {"abcd/ef/gh ij:kl:mn.op", -1, "ij:kl:mn.op", 0},
    // Fields read up to their widths, the time part absent or unexamined.
    {"2000/01/01", 2451544, "", 0},
    {"", -1, "", 0},
    {"2000/01/01  12:34:56.78", 2451544, " 12:34:56.78", 4529678},
    {"2000/01/01 99:99:99.99", 2451544, "99:99:99.99", 36243999},
    {"9999/12/31 99:99:99.99", 5373483, "99:99:99.99", 36243999},
    // Shifted by a short field, and white space inside the fields.
    {"2000/1/1 12:34:56.78", -1, ":34:56.78", 0},
    {" \t2000 /01/01  12 :34:56. 7", -1, "01  12 :34:56. 7", 360000},
};

}  // namespace host
