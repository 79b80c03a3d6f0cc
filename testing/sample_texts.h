// sample_texts.h -- DateTimeStrings that take every path through the
// conversions, with what each function gives for them.
//
// Well-formed texts on both sides of the calendar switch, signed, invalid,
// shifted, short, empty and white-space-laden ones. The thread tests convert
// them from many threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct SampleText {
  const char* text;
  std::int32_t day_number;  // DTSToDate
  const char* time_string;  // DTSToTimeString
  double hundredths;        // DTSToSeconds
};

inline constexpr SampleText kSampleTexts[] = {
    {"2000/01/01 12:34:56.78", 2451544, "12:34:56.78", 4529678},
    {"1582/10/15 00:00:00.00", 2299160, "00:00:00.00", 0},
    {"1582/10/04 23:59:59.99", 2299159, "23:59:59.99", 8639999},
    {"-999/01/01 -9:-9:-9.-9", 1356539, "-9:-9:-9.-9", -3294909},
    {"2000/02/30 12:34:56", -1, "12:34:56", 4529600},
    {"9999/12/31 99:99:99.99", 5373483, "99:99:99.99", 36243999},
    {"1970/01/01 1:23:45.67", 2440587, "1:23:45.67", 360000},
    {"0000/02/29", 1721117, "", 0},
    {"abcd/ef/gh ij:kl:mn.op", -1, "ij:kl:mn.op", 0},
    {"2000/1/1 12:34:56.78", -1, ":34:56.78", 0},
    {"", -1, "", 0},
    {" \t2000 /01/01  12 :34:56. 7", -1, "01  12 :34:56. 7", 360000},
};
