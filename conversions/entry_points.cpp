// entry_points.cpp -- from the host's records to the plain conversions and back.
#include "conversions/entry_points.h"

#include "conversions/date_conversion.h"
#include "conversions/time_conversions.h"
#include "interface/find_parameter.h"
#include "interface/status.h"

extern "C" std::int32_t DTS_CALL DTSToD(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  records::StoreDate(block, DateTextToDayNumber(text));
  return NoError;
}

extern "C" std::int32_t DTS_CALL DTSToTS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  CopyTimeString(text, records::StringBuffer(block), records::kStringBufferSize);
  return NoError;
}

extern "C" std::int32_t DTS_CALL DTSToS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  records::StoreNumber(block, TimeToHundredths(text));
  return NoError;
}
