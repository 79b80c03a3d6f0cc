// page_safe_load.h -- sixteen bytes of a text at once, where no load can fault.
//
// A text's length is not known before its NUL is found, and a text may end
// at the last byte of a page whose next page the process may not touch. A
// load that stays inside the page of the text's first byte cannot fault:
// that byte is readable, and so is every byte of its page. The readers that
// use these loads never let a byte at or past the NUL change a result; a
// text whose bytes would cross into the next page takes the byte-by-byte
// path.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace dtsconv {

// The smallest page of the targets: pages are 4096 bytes or a multiple.
inline constexpr std::uintptr_t kPageBytes = 4096;

// True when the `count` bytes from `text` lie in the page of text[0].
template <std::size_t count>
inline bool InFirstPage(const char* text) {
  static_assert(count >= 1 && count <= kPageBytes);
  return (reinterpret_cast<std::uintptr_t>(text) & (kPageBytes - 1)) <= kPageBytes - count;
}

// The 16 bytes from `at`, which the caller has checked with InFirstPage to
// lie in the page of the text's first byte. They may run past the text's
// NUL, into memory the text does not own but the page holds:
// AddressSanitizer cannot tell such a load from an overflow, so this one
// function, which makes the loads and nothing else, is not instrumented;
// every other access stays checked.
__attribute__((no_sanitize("address"))) inline __m128i LoadSixteenInPage(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

}  // namespace dtsconv
