// fixed_layout.h -- a well-formed DateTimeString read by position.
//
// Nearly every text a host passes has the layout "yyyy/mm/dd hh:mm:ss.cc".
// On such a text the scanner fills each field with exactly the digits at
// their fixed positions and the decimal conversion gives their value, so
// both can be read off directly, with no field buffers. Any departure (a
// sign, white space, a one-digit field, a short text) gives false and the
// caller takes the scanner's path.
//
// Bytes are read in order, and each only after every byte before it has
// been found to be a digit or a separator, never the NUL: nothing past the
// end of a short text is touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dtsconv {

// True when none of the first `count` bytes of `text` is the NUL. Reads them
// in order and stops at the first NUL; unrolled, each byte is one compare
// and one branch.
template <std::size_t count>
constexpr bool HasNoNulBefore(const char* text) {
#pragma GCC unroll 32
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] == '\0') return false;
  }
  return true;
}

// The value of a digit, or a value above 9 for any other byte, the NUL included.
constexpr std::uint32_t DigitValue(char c) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - std::uint32_t{'0'};
}

// Appends the digit at text[at] to `value` (value * 10 + digit), or gives
// false when that byte is no digit. Fields are read digit by digit into one
// running value, so that no more than one digit is held at a time.
constexpr bool AppendDigit(const char* text, std::size_t at, std::uint32_t& value) {
  const std::uint32_t digit = DigitValue(text[at]);
  if (digit > 9) return false;
  value = value * 10 + digit;
  return true;
}

// The two digits at text[at] and text[at + 1] as a number in [0, 99], or
// false at the first byte that is no digit (and then the second is not read).
constexpr bool ReadTwoDigits(const char* text, std::size_t at, std::uint32_t& value) {
  value = 0;
  return AppendDigit(text, at, value) && AppendDigit(text, at + 1, value);
}

// The date part "dddd/dd/dd" from character 0: year in [0, 9999], month
// and day in [0, 99]. Nothing after the day field is read.
struct FixedDate {
  std::uint32_t year, month, day;
};

constexpr bool ReadFixedDate(const char* text, FixedDate& date) {
  date.year = 0;
  return AppendDigit(text, 0, date.year) && AppendDigit(text, 1, date.year) &&
         AppendDigit(text, 2, date.year) && AppendDigit(text, 3, date.year) && text[4] == '/' &&
         ReadTwoDigits(text, 5, date.month) && text[7] == '/' && ReadTwoDigits(text, 8, date.day);
}

static_assert(HasNoNulBefore<3>("abc") && !HasNoNulBefore<4>("abc") && HasNoNulBefore<0>(""));
static_assert([] {
  FixedDate date{};
  return ReadFixedDate("2000/01/31 x", date) && date.year == 2000 && date.month == 1 &&
         date.day == 31;
}());
static_assert([] {
  FixedDate date{};
  return !ReadFixedDate("-999/01/01", date) && !ReadFixedDate("2000/1/01", date) &&
         !ReadFixedDate("2000/01/0", date) && !ReadFixedDate("", date);
}());

}  // namespace dtsconv
