// wide_date_conversion.h -- the day number of a well-formed date part, read
// by wide loads and counted in integers.
#pragma once

#include <cstdint>

#include "date_conversion.h"
#include "fixed_day_count.h"
#include "wide_fixed_layout.h"

namespace dtsconv {

// The same day number as FixedDateTextToDayNumber, into `day_number`; false sends the caller
// to the byte-by-byte path: near the end of a page, not well formed, a month or day whose tens
// digit no calendar has, February 29 (which alone needs the leap rule), and the dates of shifted
// years 1580 to 1583 (which that path counts with the formula). Of these, only February 29 and
// the texts not well formed go on from there to the scanner.
inline bool WideFixedDateTextToDayNumber(const char* text, std::int32_t& day_number) {
  if (!HasWideFixedDate(text)) return false;
  const WideDateFields fields = ReadWideDateFields(text);
  const std::int32_t month_day_days = kMonthDayDays[fields.month_day];
  if (month_day_days < 0) {  // no such day, or February 29
    day_number = -1;
    return month_day_days == kNoSuchDay;
  }
  // The block in which the century correction starts keeps the formula's
  // doubles, out of the common path.
  const std::uint32_t block = DayCountBlock(fields.year, fields.month_day);
  if (block == kSwitchBlock) return false;
  day_number = BlockDayNumber(fields.year, block, month_day_days);
  return true;
}

}  // namespace dtsconv
