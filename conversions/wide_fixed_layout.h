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

#include "conversions/fixed_layout.h"
#include "conversions/page_safe_load.h"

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

// The digits as 16-bit lanes, multiplied by their weights and summed in
// pairs (pmaddwd): 1000 d0 + 100 d1 and 10 d2 + d3, 400 d5 and 40 d6, and
// 10 d8 + d9; then the pairs added across lanes.
inline WideDateFields ReadWideDateFields(const char* text) {
  const __m128i digits = _mm_sub_epi8(LoadSixteenInPage(text), _mm_set1_epi8('0'));
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero),
                                     _mm_setr_epi16(1000, 100, 10, 1, 0, 400, 40, 0));
  // Lanes past byte 9 have the weight 0, whatever they hold.
  const __m128i high =
      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_setr_epi16(10, 1, 0, 0, 0, 0, 0, 0));
  // year, year, month part, month part; then the day into the third lane.
  const __m128i pairs = _mm_add_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i sums = _mm_add_epi32(pairs, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 1, 1)));
  return {static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)),
          static_cast<std::uint32_t>(_mm_extract_epi16(sums, 4))};
}

// Bytes 6 to 21 (the load of bytes 0 to 15 needs no class: none of them
// may be the NUL): the last 5 characters before the time part any but the
// NUL, then the time part "dd:dd:dd.dd".
inline constexpr LaneClasses kTimeTailLanes = MakeLaneClasses("*****dd:dd:dd.dd");

// The time part read as ReadFixedHundredths reads it, from a text whose
// first 11 characters hold no NUL, or false; then the caller reads it byte
// by byte. The digits of bytes 6 to 21 become hundredths in two steps of
// 16-bit multiplies with 32-bit sums (pmaddwd). Step one, on the digits as
// 16-bit lanes: bytes 6 to 13 give 600 h1 and 60 h2 (whose sum is 60 h),
// bytes 14 to 21 give m, 10 s1, s2 and c, each from a pair of lanes. Step
// two, on those six values packed back into 16-bit lanes:
// hundredths = 6000 (60 h + m) + 100 s + c.
inline bool ReadWideFixedHundredths(const char* text, double& hundredths) {
  if (!InFirstPage<22>(text)) return false;
  const __m128i head = LoadSixteenInPage(text);
  const __m128i tail = LoadSixteenInPage(text + 6);
  const __m128i passing = _mm_and_si128(NonNulLanes(head), PassingLanes(tail, kTimeTailLanes));
  if (_mm_movemask_epi8(passing) != 0xFFFF) return false;
  const __m128i digits = _mm_sub_epi8(tail, _mm_set1_epi8('0'));  // separators get weight 0
  const __m128i zero = _mm_setzero_si128();
  const __m128i hours =
      _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_setr_epi16(0, 0, 0, 0, 0, 600, 60, 0));
  const __m128i rest =
      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_setr_epi16(10, 1, 0, 10, 1, 0, 10, 1));
  // Every value fits 16 bits (600 h1 at most 5400), so the packing is exact.
  const __m128i terms = _mm_madd_epi16(_mm_packs_epi32(hours, rest),
                                       _mm_setr_epi16(0, 0, 6000, 6000, 6000, 100, 100, 1));
  const __m128i pairs = _mm_add_epi32(terms, _mm_shuffle_epi32(terms, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i sum = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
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
