// entry_points.cpp -- from the host's records to the plain conversions and back.
//
// Each entry point reads a well-formed text by position, inline, and leaves
// every other text to the general path: a second entry point of the same
// shape, reached by a jump (a sibling call), so that the common path needs
// no stack frame and calls nothing.
#include "conversions/entry_points.h"

#include <cstring>

#include "conversions/date_conversion.h"
#include "conversions/fixed_layout.h"
#include "conversions/time_conversions.h"
#include "interface/find_parameter.h"
#include "interface/status.h"

namespace {

// The general paths: any text, through the scanner. Only reached with a
// block whose first parameter has a text.
[[gnu::noinline]] std::int32_t DTS_CALL ScannedDTSToD(CallBlock* block) {
  records::StoreDate(block, ScannedDateToDayNumber(FirstParameterText(block)));
  return NoError;
}

[[gnu::noinline]] std::int32_t DTS_CALL CopiedDTSToTS(CallBlock* block) {
  CopyTimeString(FirstParameterText(block), records::StringBuffer(block),
                 records::kStringBufferSize);
  return NoError;
}

[[gnu::noinline]] std::int32_t DTS_CALL ScannedDTSToS(CallBlock* block) {
  records::StoreNumber(block, ScannedTimeToHundredths(FirstParameterText(block)));
  return NoError;
}

// The day number of a date that the calendar has, into the return slot.
// Reached by a jump from DTSToD with the date in registers and the block
// where DTSToD received it: the formula's double arithmetic stays out of
// DTSToD, which then needs no stack frame, and this needs none either.
[[gnu::noinline, gnu::regparm(3), maybe_unused]] std::int32_t DTS_CALL StoreComputedDayNumber(
    std::uint32_t year, std::uint32_t month, std::uint32_t day, CallBlock* block) {
  records::StoreDate(
      block, ComputeDayNumber(static_cast<std::int16_t>(year), static_cast<std::uint16_t>(month),
                              static_cast<std::uint16_t>(day)));
  return NoError;
}

}  // namespace

extern "C" std::int32_t DTS_CALL DTSToD(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  FixedDate date;
  if (!ReadFixedDate(text, date)) return ScannedDTSToD(block);
  switch (CheckFixedDate(date)) {
    case FixedDateCheck::kInCalendar:
      records::StoreDate(block, ComputeDayNumber(static_cast<std::int16_t>(date.year),
                                                 static_cast<std::uint16_t>(date.month),
                                                 static_cast<std::uint16_t>(date.day)));
      return NoError;
    case FixedDateCheck::kNotInCalendar:
      records::StoreDate(block, -1);
      return NoError;
    case FixedDateCheck::kFebruary29:
      break;
  }
  return ScannedDTSToD(block);
}

extern "C" std::int32_t DTS_CALL DTSToTS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  // An 11-character time part and its NUL, found byte by byte, then copied
  // as one 12-byte block that ends at the NUL.
  constexpr std::size_t end = kTimePartStart + kFixedTimeLength;
  if (!HasNoNulBefore<end>(text) || text[end] != '\0') return CopiedDTSToTS(block);
  std::memcpy(records::StringBuffer(block), text + kTimePartStart, kFixedTimeLength + 1);
  return NoError;
}

extern "C" std::int32_t DTS_CALL DTSToS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  double hundredths;
  if (!HasNoNulBefore<kTimePartStart>(text) ||
      !ReadFixedHundredths(text + kTimePartStart, hundredths))
    return ScannedDTSToS(block);
  records::StoreNumber(block, hundredths);
  return NoError;
}
