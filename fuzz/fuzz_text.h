// fuzz_text.h -- the fuzz input as a text that ends exactly at its NUL.
//
// ExactText makes it a heap block of exactly strlen + 1 bytes, so that
// AddressSanitizer reports any read past the NUL at once. PlacedText puts it
// where the loads of the fast paths meet the end of a page.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guarded_page.h"

// A NUL-terminated copy of `data` up to its first NUL byte, in a block of
// exactly that size; release it with std::free.
inline char* ExactText(const std::uint8_t* data, std::size_t size) {
  const void* nul = std::memchr(data, 0, size);
  const std::size_t length =
      nul == nullptr ? size
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) std::abort();
  std::memcpy(text, data, length);
  text[length] = '\0';
  return text;
}

// The fuzz input's text, up to its first NUL, placed where the input says:
// the byte after that NUL, if the input has one, is the number of bytes less
// one from the text's start to the end of its page (0 to 255); without it,
// the text ends at the last byte of its page. A text that fits before the
// page's end is followed by a page that the process may not touch, and a
// longer one runs on into a readable page, which such a page follows; so the
// fast paths see every distance from a page's end, and a read past the last
// readable byte faults. Every other byte of the pages is poisoned for
// AddressSanitizer, so that a read past the NUL is reported at once, as in
// a heap block of exactly the text's size, and holds the same filler on
// every run for the wide loads, which may read it unchecked.
class PlacedText {
 public:
  PlacedText(const std::uint8_t* data, std::size_t size) {
    host::GuardedPage& pages = Pages();
    const std::size_t page = pages.PageSize();
    const void* nul = std::memchr(data, 0, size);
    const std::size_t length =
        nul == nullptr ? size
                       : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
    length_ = std::min(length, pages.UsableBytes() - 1);  // longer texts are cut
    const std::size_t bytes = length_ + 1;
    const std::size_t room = length + 1 < size ? std::size_t{data[length + 1]} + 1 : bytes;
    std::size_t before_guard = bytes;  // the NUL the last byte before the guard
    if (bytes <= room) {
      before_guard = room;  // the NUL room - bytes bytes before the guard
    } else if (bytes <= room + page) {
      before_guard = room + page;  // the text runs on into the last page
    }
    place_ = pages.LastBytes(before_guard);
    ASAN_UNPOISON_MEMORY_REGION(place_, bytes);
    std::memcpy(place_, data, length_);
    place_[length_] = '\0';
  }
  ~PlacedText() {
    host::GuardedPage& pages = Pages();
    const std::size_t offset =
        static_cast<std::size_t>(place_ - pages.LastBytes(pages.UsableBytes()));
    Fill(pages, offset, length_ + 1);
    // Whole granules of 8 bytes: those that the text shares are wholly
    // outside it again.
    const std::size_t start = offset & ~std::size_t{7};
    const std::size_t end =
        std::min((offset + length_ + 1 + 7) & ~std::size_t{7}, pages.UsableBytes());
    ASAN_POISON_MEMORY_REGION(pages.LastBytes(pages.UsableBytes()) + start, end - start);
  }
  PlacedText(const PlacedText&) = delete;
  PlacedText& operator=(const PlacedText&) = delete;

  const char* text() const { return reinterpret_cast<const char*>(place_); }

 private:
  // Two readable pages, filled and poisoned once, and the guard.
  static host::GuardedPage& Pages() {
    static host::GuardedPage& pages = []() -> host::GuardedPage& {
      static host::GuardedPage made(2);
      if (!made.ok()) std::abort();
      Fill(made, 0, made.UsableBytes());
      ASAN_POISON_MEMORY_REGION(made.LastBytes(made.UsableBytes()), made.UsableBytes());
      return made;
    }();
    return pages;
  }

  // A well-formed text over and over, so that a lane past the NUL that
  // counted would change a result.
  static void Fill(host::GuardedPage& pages, std::size_t offset, std::size_t size) {
    static constexpr char kFiller[] = "2000/01/01 12:34:56.78 ";
    unsigned char* base = pages.LastBytes(pages.UsableBytes());
    for (std::size_t i = offset; i < offset + size; ++i)
      base[i] = static_cast<unsigned char>(kFiller[i % (sizeof kFiller - 1)]);
  }

  unsigned char* place_;
  std::size_t length_;
};

// Stops the run and keeps the input when a check fails; libFuzzer reports
// the trap as a crash and saves the input that caused it.
#define FUZZ_CHECK(condition, ...)                            \
  do {                                                        \
    if (!(condition)) {                                       \
      std::fprintf(stderr, "check failed: %s: ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                      \
      std::fprintf(stderr, "\n");                             \
      __builtin_trap();                                       \
    }                                                         \
  } while (0)
