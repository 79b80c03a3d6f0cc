// decimal.h -- turn a field's text into a signed integer.
#pragma once

#include <cstdint>

#include "character_classes.h"

namespace dtsconv {

// Skips leading white space, takes one optional sign, then accumulates
// decimal digits up to the first byte that is not one; no digit gives 0.
// Fields hold at most four characters (-999 to 9999); longer texts wrap
// modulo 2^32 rather than overflow.
constexpr std::int32_t DecimalToInt(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::uint32_t value = 0;
  for (; IsDecimalDigit(*text); ++text)
    value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

static_assert(DecimalToInt(" -12x") == -12);
static_assert(DecimalToInt("+7") == 7);
static_assert(DecimalToInt("ab") == 0);
static_assert(DecimalToInt("") == 0);

}  // namespace dtsconv
