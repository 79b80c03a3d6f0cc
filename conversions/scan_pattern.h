// scan_pattern.h -- split a text into fields by a pattern such as "%2s:%2s".
//
// A pattern is read left to right against the text. A field directive "%Ns"
// skips white space, then takes up to N characters that are neither white
// space nor the end of the text; every other byte is taken, separators and
// signs included. A separator character must be the very next character of
// the text. The scan stops at the first directive that takes nothing or the
// first separator that does not match; the fields after that point are left
// exactly as they were, so callers start every field empty. The pattern is a
// template argument, so each pattern compiles to straight-line code.
#pragma once

#include <cstddef>

#include "character_classes.h"

namespace dtsconv {

// A field buffer: room for the widest field, four characters, and its NUL.
struct ScanField {
  char text[5] = {};
};

template <std::size_t N>
struct ScanPatternText {
  char text[N];
  constexpr ScanPatternText(const char (&pattern)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = pattern[i];
  }
  static constexpr std::size_t length = N - 1;
};

// Takes one field of at most `width` characters into `field`. Returns the
// position after it, or nullptr when the field takes no character.
inline const char* TakeField(const char* text, std::size_t width, ScanField& field) {
  while (IsWhiteSpace(*text)) ++text;
  std::size_t taken = 0;
  while (taken < width && *text != '\0' && !IsWhiteSpace(*text)) field.text[taken++] = *text++;
  if (taken == 0) return nullptr;
  field.text[taken] = '\0';
  return text;
}

template <ScanPatternText Pattern, std::size_t Index = 0, std::size_t Field = 0>
inline void ScanPattern(const char* text, ScanField* fields) {
  if constexpr (Index < Pattern.length) {
    if constexpr (Pattern.text[Index] == '%') {
      constexpr std::size_t width = static_cast<std::size_t>(Pattern.text[Index + 1] - '0');
      static_assert(width >= 1 && width <= 4 && Pattern.text[Index + 2] == 's',
                    "a field directive is %1s to %4s");
      text = TakeField(text, width, fields[Field]);
      if (text == nullptr) return;
      ScanPattern<Pattern, Index + 3, Field + 1>(text, fields);
    } else {
      if (*text != Pattern.text[Index]) return;
      ScanPattern<Pattern, Index + 1, Field>(text + 1, fields);
    }
  }
}

}  // namespace dtsconv
