// decimal_digits.h -- whole numbers in decimal, from a table of digit pairs.
//
// dtshost writes a day number, a Number and a calendar date on every row.
// std::to_chars first counts the digits, then writes a pair at a time, each
// after the division that gives it. For a number below 10^8, the common
// one, WriteWhole takes its two halves of four digits apart at once, looks
// up their four pairs in a table, and writes the digits as two words of
// four, the leading zeros shifted out: fewer steps, and fewer that wait on
// the one before.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace host {

// "00", "01", ... "99".
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `value`, from 0 to 99, as two digits at `at`; returns their end.
inline char* WriteTwoDigits(unsigned value, char* at) {
  std::memcpy(at, &kDigitPairs[2 * value], 2);
  return at + 2;
}

// The room that WriteWhole needs: "-2147483648".
inline constexpr std::size_t kWholeRoom = 11;

// Writes `value` in decimal, with a '-' when it is negative, from `first`
// on, as std::to_chars does; returns the end. It may write over up to 3
// bytes after the end, within kWholeRoom of `first`.
inline char* WriteWhole(std::int32_t value, char* first) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *first++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude >= 100000000) return std::to_chars(first, first + 10, magnitude).ptr;
  // Four characters as a word, the first in its lowest byte.
  const auto four = [](std::uint32_t digits) {  // [0, 9999]
    std::uint16_t high;
    std::uint16_t low;
    std::memcpy(&high, &kDigitPairs[2 * (digits / 100)], 2);
    std::memcpy(&low, &kDigitPairs[2 * (digits % 100)], 2);
    return static_cast<std::uint32_t>(high | low << 16);
  };
  const std::uint32_t upper = magnitude / 10000;
  const std::uint32_t lower = four(magnitude % 10000);
  // Each byte minus '0' is the digit's value: the first nonzero one is the
  // first digit to write.
  if (upper != 0) {
    const std::uint32_t word = four(upper);
    const int zeros = __builtin_ctz(word - 0x30303030u) / 8;  // [0, 3]
    const std::uint32_t shifted = word >> (8 * zeros);
    std::memcpy(first, &shifted, 4);
    first += 4 - zeros;
    std::memcpy(first, &lower, 4);
    return first + 4;
  }
  const std::uint32_t values = lower - 0x30303030u;
  const int zeros = values == 0 ? 3 : __builtin_ctz(values) / 8;  // [0, 3]
  const std::uint32_t shifted = lower >> (8 * zeros);
  std::memcpy(first, &shifted, 4);
  return first + 4 - zeros;
}

}  // namespace host
