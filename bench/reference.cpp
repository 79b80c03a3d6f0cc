// reference.cpp -- sscanf, atoi and sprintf versions of the three conversions.
#include "bench/reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversions/day_number.h"
#include "host/host_call.h"

namespace reference {

namespace {

// The first parameter's text, or nullptr when there is none.
const char* FirstText(const void* call_block) {
  // Zero means there is no parameter. The test has to come before the second read, which would
  // otherwise start from a null address.
  const std::uint32_t entry = host::ReadU32(call_block, host::kFirstEntryOffset);
  if (entry == 0) return nullptr;
  const void* entry_address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry));
  return reinterpret_cast<const char*>(
      static_cast<std::uintptr_t>(host::ReadU32(entry_address, host::kTextOffset)));
}

}  // namespace

std::int32_t DTS_CALL DTSToD(void* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return host::kParameterMissing;
  char year[5] = {}, month[3] = {}, day[3] = {};
  // A '/' that does not match ends the scan: "2000-01-01" fills only the year, so month and day
  // count as 0 and the result is -1.
  std::sscanf(text, "%4s/%2s/%2s", year, month, day);
  const std::int32_t number = DateToDayNumber(static_cast<std::int16_t>(std::atoi(year)),
                                              static_cast<std::uint16_t>(std::atoi(month)),
                                              static_cast<std::uint16_t>(std::atoi(day)));
  // A date the calendar does not have still returns kNoError; only the -1 in the slot tells the
  // caller.
  std::memcpy(static_cast<unsigned char*>(call_block) + host::kSlotOffset, &number, sizeof number);
  return host::kNoError;
}

std::int32_t DTS_CALL DTSToTS(void* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return host::kParameterMissing;
  char* buffer = reinterpret_cast<char*>(
      static_cast<std::uintptr_t>(host::ReadU32(call_block, host::kSlotOffset)));
  // Ten date characters and a separator come before offset 11. The rest is copied unparsed up to
  // its NUL, so "2000/01/01 12:34:56.78" gives "12:34:56.78".
  std::sprintf(buffer, "%s", text + 11);
  return host::kNoError;
}

std::int32_t DTS_CALL DTSToS(void* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return host::kParameterMissing;
  char hours[3] = {}, minutes[3] = {}, seconds[3] = {}, hundredths[3] = {};
  std::sscanf(text + 11, "%2s:%2s:%2s.%2s", hours, minutes, seconds, hundredths);
  // Two-character fields keep this int product at 99 * 360000 = 35640000 or less, and a double
  // holds every partial sum exactly.
  double sum = std::atoi(hours) * 360000;
  sum += std::atoi(minutes) * 6000;
  sum += std::atoi(seconds) * 100;
  sum += std::atoi(hundredths);
  // Copying bytes asks no alignment of the slot, which takes a whole double here, not the 32-bit
  // integer of DTSToD.
  std::memcpy(static_cast<unsigned char*>(call_block) + host::kSlotOffset, &sum, sizeof sum);
  return host::kNoError;
}

}  // namespace reference
