// decimal_digits.h -- whole numbers in decimal, eight digits at once, and digit pairs.
//
// dtshost writes a day number, a Number and a calendar date on every row.
// std::to_chars first counts the digits, then writes a pair at a time, each
// after the division that gives it. For a number below 10^8, the common
// one, WriteWhole works out all eight digits at once in an SSE2 register
// and writes them as one store, the leading zeros shifted out: fewer
// steps, and fewer that wait on the one before. A calendar date's two-digit
// fields come from a table of digit pairs.
#pragma once

#include <emmintrin.h>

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

// The eight decimal digits of `value`, below 10^8, leading zeros and all,
// as the values 0 to 9 of the register's low eight bytes, the first digit
// lowest. The two halves of four digits go into 16-bit lanes, four of
// each; each lane is divided by 1000, 100, 10 or 1 at once, as a
// multiplication that keeps the product's high half, twice (four times
// the value, times 8389 / 2^16, times 2^7 / 2^16 is the value / 1000 for
// every value below 10^4, and so on), which gives a, ab, abc, abcd; less
// ten times the lane before, each is a digit.
inline __m128i EightDigits(std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value - high * 10000;
  const __m128i halves = _mm_cvtsi32_si128(static_cast<int>(high | low << 16));
  const __m128i pairs = _mm_unpacklo_epi16(halves, halves);
  const __m128i lanes = _mm_slli_epi16(_mm_unpacklo_epi32(pairs, pairs), 2);
  const __m128i divided = _mm_mulhi_epu16(
      _mm_mulhi_epu16(lanes, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(divided, _mm_set1_epi16(10)), 16);
  return _mm_packus_epi16(_mm_sub_epi16(divided, tens), _mm_setzero_si128());
}

// Writes `value` in decimal, with a '-' when it is negative, from `first`
// on, as std::to_chars does; returns the end. It may write over bytes
// after the end, within kWholeRoom of `first`.
inline char* WriteWhole(std::int32_t value, char* first) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *first++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude >= 100000000) return std::to_chars(first, first + 10, magnitude).ptr;
  // All eight digits, less the leading zeros, which are shifted out; one
  // digit at least.
  const __m128i digits = EightDigits(magnitude);
  const auto zero_digits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
  const int zeros = __builtin_ctz(~zero_digits | 0x80);  // [0, 7]
  const __m128i text = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(first),
                   _mm_srl_epi64(text, _mm_cvtsi32_si128(8 * zeros)));
  return first + 8 - zeros;
}

}  // namespace host
