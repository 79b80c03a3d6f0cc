// plain_c_conversions.cpp -- sscanf, atoi and sprintf versions of the three conversions.
#include "plain_c_conversions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "day_number.h"
#include "host_call.h"

namespace reference {

namespace {

// The first parameter's text, or nullptr when there is none.
const char* FirstText(const CallBlock* call_block) {
  // The records hold addresses as 32-bit values, so each one is read as an unsigned integer and
  // widened through uintptr_t before it becomes a pointer.
  const std::uint32_t entry = host::ReadU32(call_block, DTSCONV_CALLBLOCK_FIRST_PARAMETER);
  if (entry == 0) return nullptr;
  const void* entry_address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry));
  return reinterpret_cast<const char*>(
      static_cast<std::uintptr_t>(host::ReadU32(entry_address, DTSCONV_PARAMENTRY_TEXT)));
}

}  // namespace

int DTSCONV_CALL DTSToD(CallBlock* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  // Each buffer has one byte beyond its field width for the NUL. The zero fill leaves a field that
  // the scan never reaches as an empty string, which atoi turns into 0.
  char year[5] = {}, month[3] = {}, day[3] = {};
  std::sscanf(text, "%4s/%2s/%2s", year, month, day);
  // Narrowing pushes a negative month or day far out of range: -1 becomes 65535, so validation
  // fails and the slot gets -1.
  const std::int32_t number = dtsconv::DateToDayNumber(static_cast<std::int16_t>(std::atoi(year)),
                                                       static_cast<std::uint16_t>(std::atoi(month)),
                                                       static_cast<std::uint16_t>(std::atoi(day)));
  std::memcpy(reinterpret_cast<unsigned char*>(call_block) + DTSCONV_CALLBLOCK_RETURN_SLOT, &number,
              sizeof number);
  return DTSCONV_NO_ERROR;
}

int DTSCONV_CALL DTSToTS(CallBlock* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  // For a string result the slot is an input: it already holds the address of the buffer to fill,
  // and is itself left unchanged.
  char* buffer = reinterpret_cast<char*>(
      static_cast<std::uintptr_t>(host::ReadU32(call_block, DTSCONV_CALLBLOCK_RETURN_SLOT)));
  std::sprintf(buffer, "%s", text + DTSCONV_TIME_PART_START);
  return DTSCONV_NO_ERROR;
}

int DTSCONV_CALL DTSToS(CallBlock* call_block) {
  const char* text = FirstText(call_block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  char hours[3] = {}, minutes[3] = {}, seconds[3] = {}, hundredths[3] = {};
  std::sscanf(text + DTSCONV_TIME_PART_START, "%2s:%2s:%2s.%2s", hours, minutes, seconds,
              hundredths);
  // Hundredths of a second in an hour, then a minute, then a second: "12:34:56.78" gives 4320000 +
  // 204000 + 5600 + 78 = 4529678.
  double sum = std::atoi(hours) * 360000;
  sum += std::atoi(minutes) * 6000;
  sum += std::atoi(seconds) * 100;
  sum += std::atoi(hundredths);
  std::memcpy(reinterpret_cast<unsigned char*>(call_block) + DTSCONV_CALLBLOCK_RETURN_SLOT, &sum,
              sizeof sum);
  return DTSCONV_NO_ERROR;
}

DtsconvEntryPoint ForKind(host::ResultKind kind) {
  switch (kind) {
    case host::ResultKind::Date:
      return DTSToD;
    case host::ResultKind::String:
      return DTSToTS;
    case host::ResultKind::Number:
      return DTSToS;
  }
  return nullptr;
}

}  // namespace reference
