// date_conversion.cpp -- DTSToDate without the records: the scanner's path.
#include "date_conversion.h"

#include "decimal.h"
#include "scan_pattern.h"

namespace dtsconv {

std::int32_t ScannedDateToDayNumber(const char* text) {
  ScanField fields[3];  // year, month, day; empty converts to 0
  ScanPattern<kDatePartPattern>(text, fields);
  // Four and two characters keep the year in [-999, 9999]; a negative month
  // or day wraps above 12 or 31 and fails validation as the negative would.
  const auto year = static_cast<std::int16_t>(DecimalToInt(fields[0].text));
  const auto month = static_cast<std::uint16_t>(DecimalToInt(fields[1].text));
  const auto day = static_cast<std::uint16_t>(DecimalToInt(fields[2].text));
  return DateToDayNumber(year, month, day);
}

}  // namespace dtsconv
