// time_conversions.h -- the time part of a DateTimeString, as text and as hundredths.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fixed_layout.h"

namespace dtsconv {

// Characters 0 to 10 are the date part and its separator; the time part
// starts at character 11 and runs to the end of the text.
inline constexpr std::size_t kTimePartStart = 11;

// A well-formed time part, "hh:mm:ss.cc", has 11 characters.
inline constexpr std::size_t kFixedTimeLength = 11;

// The time part of `text`: the text from character 11 on, or the empty text
// (the text's own NUL) when the text ends before character 11, so that
// nothing past a short text's NUL is read.
const char* TimePart(const char* text);

// Copies the time part into `buffer`, which holds `capacity` bytes (at least
// 1): at most capacity - 1 characters, then a NUL, and nothing past the NUL.
void CopyTimeString(const char* text, char* buffer, std::size_t capacity);

// h * 360000 + m * 6000 + s * 100 + c: the time of day in hundredths of a
// second. Each product and each partial sum is a whole number of at most 8
// digits, exact in 32 bits as in double precision, so adding in double in
// that order and adding in 32 bits and converting once give the same double;
// the second needs one conversion instead of four and keeps no double in
// flight while the fields are read.
constexpr double SumOfHundredths(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                 std::int32_t hundredths) {
  // 360000 hundredths in an hour, not 3600 seconds.
  return static_cast<double>(hours * 360000 + minutes * 6000 + seconds * 100 + hundredths);
}

// The time part "dd:dd:dd.dd" read by position (each field in [0, 99]), as
// SumOfHundredths counts it, or false when it departs from that layout;
// nothing after the hundredths field is read. The count is formed field
// by field as ((h * 60 + m) * 60 + s) * 100 + c, the same integer, so that
// only the running count is held while the next field is read.
constexpr bool ReadFixedHundredths(const char* time, double& hundredths) {
  std::uint32_t field = 0;
  if (!ReadTwoDigits(time, 0, field) || time[2] != ':') return false;
  std::uint32_t count = field;  // hours
  if (!ReadTwoDigits(time, 3, field) || time[5] != ':') return false;
  count = count * 60 + field;  // minutes
  if (!ReadTwoDigits(time, 6, field) || time[8] != '.') return false;
  count = count * 60 + field;  // seconds
  if (!ReadTwoDigits(time, 9, field)) return false;
  count = count * 100 + field;  // hundredths: [0, 36243999]
  hundredths = static_cast<double>(static_cast<std::int32_t>(count));
  return true;
}

// The time part of `text` scanned as "%2s:%2s:%2s.%2s" and counted in
// hundredths of a second. Fields the scan leaves unfilled count as 0. The
// result lies in [-3294909, 36243999]. Any text: the general path.
double ScannedTimeToHundredths(const char* text);

// The time part of a text that reaches character 11 and whose time part is
// well formed, read by position into `hundredths`; false when the text
// needs the scanner's path.
inline bool FixedTimeTextToHundredths(const char* text, double& hundredths) {
  return HasNoNulBefore<kTimePartStart>(text) &&
         ReadFixedHundredths(text + kTimePartStart, hundredths);
}

// Copies the time part of a text that has exactly kFixedTimeLength
// characters from character 11 and its NUL, as the caller has found, into
// `buffer` (at least kFixedTimeLength + 1 bytes) as two loads and two
// stores: eight bytes through an SSE register (movq) and the last four,
// which end at the NUL, through a general one. Nothing past the NUL is
// read or written.
inline void CopyElevenCharacterTimePart(const char* text, char* buffer) {
  constexpr std::size_t end = kTimePartStart + kFixedTimeLength;
  const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + kTimePartStart));
  std::uint32_t tail;
  std::memcpy(&tail, text + end + 1 - sizeof tail, sizeof tail);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer), head);
  std::memcpy(buffer + kFixedTimeLength + 1 - sizeof tail, &tail, sizeof tail);
}

// Copies a time part of exactly kFixedTimeLength characters and its NUL
// into `buffer` (at least kFixedTimeLength + 1 bytes), or gives false,
// having written nothing, for any other text. The NUL is found byte by
// byte first, so nothing past it is read.
inline bool CopyFixedTimeString(const char* text, char* buffer) {
  constexpr std::size_t end = kTimePartStart + kFixedTimeLength;
  if (!HasNoNulBefore<end>(text) || text[end] != '\0') return false;
  CopyElevenCharacterTimePart(text, buffer);
  return true;
}

static_assert(SumOfHundredths(12, 34, 56, 78) == 4529678);
static_assert([] {
  double hundredths = 0;
  return ReadFixedHundredths("99:99:99.99", hundredths) && hundredths == 36243999 &&
         ReadFixedHundredths("12:34:56.78", hundredths) && hundredths == 4529678 &&
         !ReadFixedHundredths("12:34:56.7", hundredths) &&
         !ReadFixedHundredths("1:23:45.67", hundredths) &&
         !ReadFixedHundredths("12:34:56 78", hundredths);
}());

// The pattern that the general path scans the time part by (hours, minutes,
// seconds, hundredths), named here so that an explanation walks the same one.
inline constexpr char kTimePartPattern[] = "%2s:%2s:%2s.%2s";

}  // namespace dtsconv
