// time_conversions.cpp -- DTSToTimeString and DTSToSeconds without the records.
#include "conversions/time_conversions.h"

#include <cstdint>

#include "conversions/decimal.h"
#include "conversions/scan_pattern.h"

const char* TimePart(const char* text) {
  for (std::size_t i = 0; i < kTimePartStart; ++i) {
    if (text[i] == '\0') return text + i;
  }
  return text + kTimePartStart;
}

void CopyTimeString(const char* text, char* buffer, std::size_t capacity) {
  const char* source = TimePart(text);
  std::size_t length = 0;
  while (length + 1 < capacity && source[length] != '\0') {
    buffer[length] = source[length];
    ++length;
  }
  buffer[length] = '\0';
}

double TimeToHundredths(const char* text) {
  ScanField fields[4];  // hours, minutes, seconds, hundredths; empty converts to 0
  ScanPattern<"%2s:%2s:%2s.%2s">(TimePart(text), fields);
  const std::int32_t hours = DecimalToInt(fields[0].text);         // [-9, 99]
  const std::int32_t minutes = DecimalToInt(fields[1].text);       // [-9, 99]
  const std::int32_t seconds = DecimalToInt(fields[2].text);       // [-9, 99]
  const std::int32_t hundredths = DecimalToInt(fields[3].text);    // [-9, 99]
  double sum = static_cast<double>(hours * 360000);                // hundredths, not seconds
  sum += static_cast<double>(minutes * 6000);
  sum += static_cast<double>(seconds * 100);
  sum += static_cast<double>(hundredths);
  return sum;  // whole numbers far below 2^53: exact
}
