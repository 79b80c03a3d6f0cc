// time_conversions.cpp -- DTSToTimeString and DTSToSeconds without the records:
// the general paths, for any text.
#include "time_conversions.h"

#include "decimal.h"
#include "scan_pattern.h"

namespace dtsconv {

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

double ScannedTimeToHundredths(const char* text) {
  ScanField fields[4];  // hours, minutes, seconds, hundredths; empty converts to 0
  ScanPattern<kTimePartPattern>(TimePart(text), fields);
  return SumOfHundredths(DecimalToInt(fields[0].text), DecimalToInt(fields[1].text),
                         DecimalToInt(fields[2].text),
                         DecimalToInt(fields[3].text));  // each [-9, 99]
}

}  // namespace dtsconv
