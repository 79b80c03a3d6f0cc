// thread_texts.h -- the DateTimeStrings that the thread tests convert at once.
//
// Well-formed texts on both sides of the calendar switch, signed, invalid,
// shifted, empty and white-space-laden ones: each takes a different path
// through the conversions.
#pragma once

#include <cstddef>

inline constexpr const char* kThreadTexts[] = {
    "2000/01/01 12:34:56.78",
    "1582/10/15 00:00:00.00",
    "1582/10/04 23:59:59.99",
    "-999/01/01 -9:-9:-9.-9",
    "2000/02/30 12:34:56",
    "9999/12/31 99:99:99.99",
    "1970/01/01 1:23:45.67",
    "0000/02/29",
    "abcd/ef/gh ij:kl:mn.op",
    "2000/1/1 12:34:56.78",
    "",
    " \t2000 /01/01  12 :34:56. 7",
};
inline constexpr std::size_t kThreadTextCount = sizeof kThreadTexts / sizeof kThreadTexts[0];
