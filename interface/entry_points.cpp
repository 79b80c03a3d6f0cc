// entry_points.cpp -- the three function entry points: from the host's
// records to the plain conversions and back.
//
// Each entry point reads a well-formed text by position, inline, with
// page-safe 16-byte loads, and leaves every other text to the byte-by-byte
// path: a second entry point of the same shape, reached by a jump (a
// sibling call), so that the common path calls nothing. That one reads a
// well-formed text byte by byte, and leaves the rest to the general path, a third one: the
// scanner for DTSToD and DTSToS, and for DTSToTS a copy of the time part up to its NUL.
#include "date_conversion.h"
#include "time_conversions.h"
#include "wide_date_conversion.h"
#include "wide_fixed_layout.h"
// From include/ and interface/; the headers above are the conversions'.
#include "dtsconv.h"
#include "find_parameter.h"
#include "records.h"
#include "status.h"
namespace dtsconv {

static_assert(kTimePartStart == DTSCONV_TIME_PART_START);

namespace {

// The general paths, for any text: the scanner, and for DTSToTS a copy up to the NUL. Only
// reached with a block whose first parameter has a text.
[[gnu::noinline]] int DTSCONV_CALL ScannedDTSToD(CallBlock* block) {
  records::StoreDate(block, ScannedDateToDayNumber(FirstParameterText(block)));
  return NoError;
}

[[gnu::noinline]] int DTSCONV_CALL CopiedDTSToTS(CallBlock* block) {
  CopyTimeString(FirstParameterText(block), records::StringBuffer(block),
                 DTSCONV_STRING_BUFFER_SIZE);
  return NoError;
}

[[gnu::noinline]] int DTSCONV_CALL ScannedDTSToS(CallBlock* block) {
  records::StoreNumber(block, ScannedTimeToHundredths(FirstParameterText(block)));
  return NoError;
}

// The byte-by-byte paths: each byte read only after the one before it was
// found not to be the NUL. Only reached with a block whose first parameter
// has a text.
[[gnu::noinline]] int DTSCONV_CALL ByteByByteDTSToD(CallBlock* block) {
  std::int32_t day_number;
  if (!FixedDateTextToDayNumber(FirstParameterText(block), day_number)) return ScannedDTSToD(block);
  records::StoreDate(block, day_number);
  return NoError;
}

[[gnu::noinline]] int DTSCONV_CALL ByteByByteDTSToTS(CallBlock* block) {
  if (!CopyFixedTimeString(FirstParameterText(block), records::StringBuffer(block)))
    return CopiedDTSToTS(block);
  return NoError;
}

[[gnu::noinline]] int DTSCONV_CALL ByteByByteDTSToS(CallBlock* block) {
  double hundredths;
  if (!FixedTimeTextToHundredths(FirstParameterText(block), hundredths))
    return ScannedDTSToS(block);
  records::StoreNumber(block, hundredths);
  return NoError;
}

}  // namespace
}  // namespace dtsconv

extern "C" int DTSCONV_CALL DTSToD(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  std::int32_t day_number;
  if (!WideFixedDateTextToDayNumber(text, day_number)) return ByteByByteDTSToD(block);
  records::StoreDate(block, day_number);
  return NoError;
}

extern "C" int DTSCONV_CALL DTSToTS(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  if (!HasWideFixedTimeString(text)) return ByteByByteDTSToTS(block);
  CopyElevenCharacterTimePart(text, records::StringBuffer(block));
  return NoError;
}

extern "C" int DTSCONV_CALL DTSToS(CallBlock* block) {
  using namespace dtsconv;
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  double hundredths;
  if (!ReadWideFixedHundredths(text, hundredths)) return ByteByByteDTSToS(block);
  records::StoreNumber(block, hundredths);
  return NoError;
}
