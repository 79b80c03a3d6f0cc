// decimal_digits_test.cpp -- WriteWhole against std::to_chars.
#include "decimal_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

// WriteWhole's text of `value` is std::to_chars's, and it writes nothing
// beyond its room.
void ExpectSameAsToChars(std::int32_t value) {
  char expected[host::kWholeRoom];
  const std::string_view wanted(expected,
                                std::to_chars(expected, expected + sizeof expected, value).ptr);
  char written[host::kWholeRoom + 4] = {};
  written[host::kWholeRoom] = 'x';
  const char* end = host::WriteWhole(value, written);
  ASSERT_EQ(std::string_view(written, end), wanted) << value;
  ASSERT_EQ(written[host::kWholeRoom], 'x') << value;
}

// Every number of up to seven digits, either sign: each day number and
// each DTSToSeconds result of a valid text among them.
TEST(WriteWhole, WritesEveryNumberUpToSevenDigitsAsToCharsDoes) {
  for (std::int32_t value = -9999999; value <= 9999999; ++value) ExpectSameAsToChars(value);
}

// Around each power of ten, the limits, and a sweep of the rest.
TEST(WriteWhole, WritesTheLongerNumbersAsToCharsDoes) {
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    for (std::int64_t near = power - 2; near <= power + 2; ++near) {
      ExpectSameAsToChars(static_cast<std::int32_t>(near));
      ExpectSameAsToChars(static_cast<std::int32_t>(-near));
    }
  }
  ExpectSameAsToChars(std::numeric_limits<std::int32_t>::max());
  ExpectSameAsToChars(std::numeric_limits<std::int32_t>::min());
  // Every first half of an eight-digit number, each with another second half.
  for (std::int32_t high = 0; high < 10000; ++high) {
    ExpectSameAsToChars(high * 10000 + high * 7919 % 10000);
  }
  for (std::int64_t value = std::numeric_limits<std::int32_t>::min();
       value <= std::numeric_limits<std::int32_t>::max(); value += 999983) {
    ExpectSameAsToChars(static_cast<std::int32_t>(value));
  }
}

}  // namespace
