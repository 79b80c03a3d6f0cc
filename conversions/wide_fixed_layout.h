// wide_fixed_layout.h -- a well-formed DateTimeString checked sixteen bytes at a time.
//
// The same texts as fixed_layout.h reads byte by byte, recognised with SSE2
// compares on page-safe loads: each lane of a load is held to a class (a
// digit, a digit up to some value, one exact byte, any byte but the NUL, or
// ignored), and all lanes are judged at once by one mask. The NUL fails every class but
// "ignored", so a text that ends early fails, and the lanes at and past
// the end of the layout, which may hold bytes past the text's NUL, are
// ignored. Any failure sends the caller to the byte-by-byte path, which
// gives the same result for every text; so does a text near the end of a
// page, for which the loads are not made.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "fixed_layout.h"
#include "page_safe_load.h"

namespace dtsconv {

// One load's lane classes, from a pattern: 'd' a digit, a digit N a digit
// from 0 to N, '*' any byte but the NUL, any other character that byte
// exactly; lanes past the pattern are ignored. A lane passes when
// (byte + offset) > bound as signed bytes: the offset moves the class's
// bytes to the top of the signed range (0x7F and below) and the bound sits
// right under them.
struct LaneClasses {
  alignas(16) std::uint8_t offset[16];
  alignas(16) std::uint8_t bound[16];
  int mask;  // the lanes that are not ignored
};

template <std::size_t N>
constexpr LaneClasses MakeLaneClasses(const char (&pattern)[N]) {
  static_assert(N - 1 <= 16, "one load holds 16 lanes");
  LaneClasses classes{};
  for (std::size_t lane = 0; lane < 16; ++lane) {
    std::uint8_t offset = 0;
    std::uint8_t bound = 0x7F;  // nothing is above it: the lane is ignored
    if (lane < N - 1) {
      const auto c = static_cast<std::uint8_t>(pattern[lane]);
      if (c == 'd' || (c >= '0' && c <= '9')) {  // '0' to the highest digit end at 0x7F
        const std::uint8_t highest = c == 'd' ? '9' : c;
        offset = static_cast<std::uint8_t>(0x7F - highest);
        bound = static_cast<std::uint8_t>(0x7F - (highest - '0') - 1);
      } else if (c == '*') {  // 1 to 255 become -127 to 127, the NUL -128
        offset = 0x80;
        bound = 0x80;
      } else {  // the byte itself becomes 0x7F
        offset = static_cast<std::uint8_t>(0x7F - c);
        bound = 0x7E;
      }
      classes.mask |= 1 << lane;
    }
    classes.offset[lane] = offset;
    classes.bound[lane] = bound;
  }
  return classes;
}

// 0xFF in each lane of `bytes` that passes its class, 0 elsewhere.
inline __m128i PassingLanes(__m128i bytes, const LaneClasses& classes) {
  const __m128i offset = _mm_load_si128(reinterpret_cast<const __m128i*>(classes.offset));
  const __m128i bound = _mm_load_si128(reinterpret_cast<const __m128i*>(classes.bound));
  return _mm_cmpgt_epi8(_mm_add_epi8(bytes, offset), bound);
}

// 0x80 or more in each lane of `bytes` that is not the NUL, below 0x80 in
// each that is: the sign bits, which a mask reads, say "not the NUL".
inline __m128i NonNulLanes(__m128i bytes) {
  return _mm_adds_epu8(bytes, _mm_set1_epi8(0x7F));
}

// The weights of sixteen bytes in sums of four: the weight of each byte,
// kept as the weights of the even bytes and those of the odd ones.
struct FourByteWeights {
  alignas(16) std::int16_t even[8];
  alignas(16) std::int16_t odd[8];
};

constexpr FourByteWeights SplitWeights(const std::int16_t (&weights)[16]) {
  FourByteWeights split{};
  for (std::size_t i = 0; i < 8; ++i) {
    split.even[i] = weights[2 * i];
    split.odd[i] = weights[2 * i + 1];
  }
  return split;
}

// Lane j of the result: the sum of bytes 4j to 4j + 3, each times its
// weight (16-bit weights, 32-bit sums). The even bytes and the odd ones
// become 16-bit lanes apart, and each is multiplied and summed in pairs
// (pmaddwd), which pairs bytes 4j and 4j + 2, and 4j + 1 and 4j + 3.
inline __m128i SumsOfFour(__m128i bytes, const FourByteWeights& weights) {
  const __m128i even = _mm_and_si128(bytes, _mm_set1_epi16(0x00FF));
  const __m128i odd = _mm_srli_epi16(bytes, 8);
  return _mm_add_epi32(
      _mm_madd_epi16(even, _mm_load_si128(reinterpret_cast<const __m128i*>(weights.even))),
      _mm_madd_epi16(odd, _mm_load_si128(reinterpret_cast<const __m128i*>(weights.odd))));
}

inline constexpr LaneClasses kFixedDateLanes = MakeLaneClasses("dddd/1d/3d");

// True when the date part "dddd/dd/dd" stands at character 0, as
// ReadFixedDate reads it, with a tens digit of 0 or 1 for the month and of 0
// to 3 for the day (no calendar has other months or days, and the
// byte-by-byte path gives -1 for them); false sends the caller to the
// byte-by-byte path.
inline bool HasWideFixedDate(const char* text) {
  if (!InFirstPage<16>(text)) return false;
  const __m128i bytes = LoadSixteenInPage(text);
  return _mm_movemask_epi8(PassingLanes(bytes, kFixedDateLanes)) == kFixedDateLanes.mask;
}

// The year and the month-day index (40 x month + day) of a date part that
// HasWideFixedDate accepted.
struct WideDateFields {
  std::uint32_t year;       // [0, 9999]
  std::uint32_t month_day;  // [0, 799]
};

// Bytes 0 to 3 make the year, 4 to 7 40 x month, 8 to 11 the day; the
// separators and the bytes past byte 9 weigh 0, whatever they hold.
inline constexpr FourByteWeights kDateWeights =
    SplitWeights({1000, 100, 10, 1, 0, 400, 40, 0, 10, 1, 0, 0, 0, 0, 0, 0});

inline WideDateFields ReadWideDateFields(const char* text) {
  const __m128i digits = _mm_sub_epi8(LoadSixteenInPage(text), _mm_set1_epi8('0'));
  const __m128i sums = SumsOfFour(digits, kDateWeights);  // year, 40 x month, day, 0
  // The day added to 40 x month, in the second lane.
  const __m128i fields = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 3, 2, 3)));
  return {static_cast<std::uint32_t>(_mm_cvtsi128_si32(fields)),
          static_cast<std::uint32_t>(_mm_extract_epi16(fields, 2))};
}

// Bytes 6 to 21 (the load of bytes 0 to 15 needs no class: none of them
// may be the NUL): the last 5 characters before the time part any but the
// NUL, then the time part "dd:dd:dd.dd".
inline constexpr LaneClasses kTimeTailLanes = MakeLaneClasses("*****dd:dd:dd.dd");

// Of bytes 6 to 21: 4 to 7 (the byte before the time part, h1 h2 :) make
// 60 h, 8 to 11 (m1 m2 : s1) 60 m + 10 s1, 12 to 15 (s2 . c1 c2) 100 s2 + c;
// hundredths are then 6000 x the first + 100 x the second + the third.
inline constexpr FourByteWeights kTimeWeights =
    SplitWeights({0, 0, 0, 0, 0, 600, 60, 0, 600, 60, 0, 10, 100, 0, 10, 1});

// The time part read as ReadFixedHundredths reads it; false, and the caller
// reads the text byte by byte, when its 22 bytes do not lie in its first
// page, bytes 0 to 15 hold a NUL, or the time part is not "dd:dd:dd.dd".
inline bool ReadWideFixedHundredths(const char* text, double& hundredths) {
  if (!InFirstPage<22>(text)) return false;
  const __m128i head = LoadSixteenInPage(text);
  const __m128i tail = LoadSixteenInPage(text + 6);
  const __m128i passing = _mm_and_si128(NonNulLanes(head), PassingLanes(tail, kTimeTailLanes));
  if (_mm_movemask_epi8(passing) != 0xFFFF) return false;
  const __m128i digits = _mm_sub_epi8(tail, _mm_set1_epi8('0'));  // separators weigh 0
  const __m128i sums = SumsOfFour(digits, kTimeWeights);
  // Each sum fits 16 bits (at most 6030), so the packing is exact; then
  // 6000 x the first + 100 x the second, and the third, in two lanes.
  const __m128i terms =
      _mm_madd_epi16(_mm_packs_epi32(sums, sums), _mm_setr_epi16(0, 6000, 100, 1, 0, 0, 0, 0));
  const __m128i sum = _mm_add_epi32(terms, _mm_shuffle_epi32(terms, _MM_SHUFFLE(3, 3, 3, 1)));
  hundredths = _mm_cvtsd_f64(_mm_cvtepi32_pd(sum));  // [0, 36243999], exact
  return true;
}

// True when the text has 22 characters and its NUL at byte 22. Of bytes 0
// to 15 and 7 to 22, lane by lane the smaller byte: lanes 0 to 14 not zero
// means no NUL in bytes 0 to 21; lane 15 zero then means byte 22 is the NUL,
// since byte 15 is not.
inline bool HasWideFixedTimeString(const char* text) {
  if (!InFirstPage<23>(text)) return false;
  const __m128i smaller = _mm_min_epu8(LoadSixteenInPage(text), LoadSixteenInPage(text + 7));
#if defined(__PIC__)
  // Position-independent code would need a register for the address of a
  // constant; a compare with zero, which needs none, marks the NUL lanes.
  return _mm_movemask_epi8(_mm_cmpeq_epi8(smaller, _mm_setzero_si128())) == 0x8000;
#else
  return _mm_movemask_epi8(NonNulLanes(smaller)) == 0x7FFF;
#endif
}

}  // namespace dtsconv
