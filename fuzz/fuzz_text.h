// fuzz_text.h -- the fuzz input as a text that ends exactly at its NUL.
//
// The text is a heap block of exactly strlen + 1 bytes, so AddressSanitizer
// reports any read past the NUL at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
