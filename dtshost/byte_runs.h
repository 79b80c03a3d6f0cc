// byte_runs.h -- short runs of bytes tested, copied and filled sixteen at a time.
//
// Most of what the tool writes comes in runs of 4 to 30 bytes: a cell, a
// DateTimeString, the padding between two cells. For those, the set-up of
// the C library's memcpy and memset, and a loop over the bytes, cost more
// than the work. These take 16 bytes at a time in SSE2 registers (which
// the tool, like the library, requires), and a shorter run as two halves
// that overlap. Each reads and writes only the bytes of its run: a run
// that does not fill a register is read as overlapping pieces, never past
// its end.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dtshost {

namespace byte_runs {

inline __m128i Load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline __m128i Load8(const char* at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

inline int Load4(const char* at) {
  int value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace byte_runs

// Whether `flag` marks any byte of [data, data + size): flag takes 16
// bytes and gives 0xFF in each lane that it marks. A run shorter than 16
// bytes is put together from pieces that overlap, each byte of the run in
// one lane at least, and no lane from outside it.
template <typename Flag>
inline bool AnyByte(const char* data, std::size_t size, Flag flag) {
  using namespace byte_runs;
  __m128i bytes;
  if (size >= 16) {
    for (std::size_t at = 0; at + 16 < size; at += 16) {
      if (_mm_movemask_epi8(flag(Load16(data + at))) != 0) return true;
    }
    bytes = Load16(data + size - 16);
  } else if (size >= 8) {
    bytes = _mm_unpacklo_epi64(Load8(data), Load8(data + size - 8));
  } else if (size >= 4) {
    bytes = _mm_set_epi32(Load4(data), Load4(data + size - 4), Load4(data), Load4(data + size - 4));
  } else if (size > 0) {
    // The first, the middle and the last byte: each of 1 to 3 bytes.
    const auto first = static_cast<unsigned char>(data[0]);
    const auto middle = static_cast<unsigned char>(data[size / 2]);
    const auto last = static_cast<unsigned char>(data[size - 1]);
    bytes = _mm_set1_epi32(static_cast<int>(first | middle << 8 | last << 16 | first << 24));
  } else {
    return false;
  }
  return _mm_movemask_epi8(flag(bytes)) != 0;
}

// Copies [data, data + size) to `to`, which does not overlap it; returns
// the end of the copy.
inline char* CopyRun(const char* data, std::size_t size, char* to) {
  using namespace byte_runs;
  if (size >= 16) {
    for (std::size_t at = 0; at + 16 < size; at += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), Load16(data + at));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), Load16(data + size - 16));
  } else if (size >= 8) {
    const __m128i head = Load8(data);
    const __m128i tail = Load8(data + size - 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + size - 8), tail);
  } else if (size >= 4) {
    const int head = Load4(data);
    const int tail = Load4(data + size - 4);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - 4, &tail, sizeof tail);
  } else if (size > 0) {
    const char first = data[0];
    const char middle = data[size / 2];
    const char last = data[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
  return to + size;
}

// CopyRun for a run that is mostly longer, a row of a few dozen bytes to a
// hundred: 32 bytes a step, the last 32 overlapping the ones before.
inline char* CopyLongRun(const char* data, std::size_t size, char* to) {
  using namespace byte_runs;
  if (size < 32) return CopyRun(data, size, to);
  for (std::size_t at = 0; at + 32 < size; at += 32) {
    const __m128i first = Load16(data + at);
    const __m128i second = Load16(data + at + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 16), second);
  }
  const __m128i first = Load16(data + size - 32);
  const __m128i second = Load16(data + size - 16);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 32), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), second);
  return to + size;
}

// Copies [data, data + size) to `to` as CopyRun does, but a run of 16
// bytes or more has its first 16 stored last, in one store: a reader that
// loads those 16 bytes at once right after (the library, reading a text)
// has them forwarded from that store, where a load that takes its bytes
// from two stores waits until both have reached the cache.
inline char* CopyRunFirstBytesLast(const char* data, std::size_t size, char* to) {
  using namespace byte_runs;
  if (size < 16) return CopyRun(data, size, to);
  const __m128i first = Load16(data);
  CopyRun(data + 16, size - 16, to + 16);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), first);
  return to + size;
}

// Copies [data, data + size) to `to` as CopyRun does, and tells, as AnyByte
// does, whether `flag` marks any of its bytes: the one pass over a cell
// for a caller that writes it another way when a byte is marked. The copy
// may then have stopped short; the bytes written are the run's.
template <typename Flag>
inline bool CopyRunMarked(const char* data, std::size_t size, char* to, Flag flag) {
  using namespace byte_runs;
  if (size >= 16) {
    for (std::size_t at = 0; at + 16 < size; at += 16) {
      const __m128i bytes = Load16(data + at);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
      if (_mm_movemask_epi8(flag(bytes)) != 0) return true;
    }
    const __m128i last = Load16(data + size - 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), last);
    return _mm_movemask_epi8(flag(last)) != 0;
  }
  if (size >= 8) {
    const __m128i head = Load8(data);
    const __m128i tail = Load8(data + size - 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + size - 8), tail);
    return _mm_movemask_epi8(flag(_mm_unpacklo_epi64(head, tail))) != 0;
  }
  if (size >= 4) {
    const int head = Load4(data);
    const int tail = Load4(data + size - 4);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - 4, &tail, sizeof tail);
    return _mm_movemask_epi8(flag(_mm_set_epi32(head, tail, head, tail))) != 0;
  }
  CopyRun(data, size, to);
  return AnyByte(data, size, flag);
}

// Writes `count` spaces from `to` on, 16 at a time, and so up to 16 more
// after them (16 when `count` is 0): for a caller with room for those,
// which it writes over next. The first 16 are stored whatever the count,
// as most runs are shorter; the empty asm keeps the compiler from making
// the loop a call of memset, whose set-up costs more than such a run.
inline constexpr std::size_t kOverfill = 16;
inline void OverfillSpaces(char* to, std::size_t count) {
  const __m128i spaces = _mm_set1_epi8(' ');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spaces);
  for (std::size_t at = 16; at < count; at += 16) {
    asm("" : "+r"(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), spaces);
  }
}

}  // namespace dtshost
