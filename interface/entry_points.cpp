// entry_points.cpp -- the three function entry points: from the host's
// records to the plain conversions and back.
//
// Each entry point reads a well-formed text by position, inline, and leaves
// every other text to the general path: a second entry point of the same
// shape, reached by a jump (a sibling call), so that the common path needs
// no stack frame and calls nothing.
#include "conversions/date_conversion.h"
#include "conversions/time_conversions.h"
#include "dtsconv.h"
#include "interface/find_parameter.h"
#include "interface/records.h"

namespace dtsconv {

static_assert(kTimePartStart == DTSCONV_TIME_PART_START);

namespace {

// The general paths: any text, through the scanner. Only reached with a
// block whose first parameter has a text.
[[gnu::noinline]] int DTSCONV_CALL ScannedDTSToD(CallBlock* block) {
  records::StoreDate(block, ScannedDateToDayNumber(FirstParameterText(block)));
  return DTSCONV_NO_ERROR;
}

[[gnu::noinline]] int DTSCONV_CALL CopiedDTSToTS(CallBlock* block) {
  CopyTimeString(FirstParameterText(block), records::StringBuffer(block),
                 DTSCONV_STRING_BUFFER_SIZE);
  return DTSCONV_NO_ERROR;
}

[[gnu::noinline]] int DTSCONV_CALL ScannedDTSToS(CallBlock* block) {
  records::StoreNumber(block, ScannedTimeToHundredths(FirstParameterText(block)));
  return DTSCONV_NO_ERROR;
}

}  // namespace
}  // namespace dtsconv

extern "C" int DTSCONV_CALL DTSToD(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  std::int32_t day_number;
  if (!FixedDateTextToDayNumber(text, day_number)) return ScannedDTSToD(block);
  records::StoreDate(block, day_number);
  return DTSCONV_NO_ERROR;
}

extern "C" int DTSCONV_CALL DTSToTS(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  if (!CopyFixedTimeString(text, records::StringBuffer(block))) return CopiedDTSToTS(block);
  return DTSCONV_NO_ERROR;
}

extern "C" int DTSCONV_CALL DTSToS(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  double hundredths;
  if (!FixedTimeTextToHundredths(text, hundredths)) return ScannedDTSToS(block);
  records::StoreNumber(block, hundredths);
  return DTSCONV_NO_ERROR;
}
