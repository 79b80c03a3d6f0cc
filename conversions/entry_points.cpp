// entry_points.cpp -- from the host's records to the plain conversions and back.
//
// Each entry point reads a well-formed text by position, inline, and leaves
// every other text to the general path: a second entry point of the same
// shape, reached by a jump (a sibling call), so that the common path needs
// no stack frame and calls nothing.
#include "conversions/entry_points.h"

#include <emmintrin.h>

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

}  // namespace

extern "C" std::int32_t DTS_CALL DTSToD(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  std::int32_t day_number;
  if (!FixedDateTextToDayNumber(text, day_number)) return ScannedDTSToD(block);
  records::StoreDate(block, day_number);
  return NoError;
}

extern "C" std::int32_t DTS_CALL DTSToTS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  // An 11-character time part and its NUL, found byte by byte, then copied
  // as 8 bytes and 4 that end at the NUL: two loads and two stores.
  constexpr std::size_t end = kTimePartStart + kFixedTimeLength;
  if (!HasNoNulBefore<end>(text) || text[end] != '\0') return CopiedDTSToTS(block);
  // movq: eight bytes through an SSE register, then the last four by a
  // general register; nothing is read past the NUL.
  const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + kTimePartStart));
  std::uint32_t tail;
  std::memcpy(&tail, text + end + 1 - sizeof tail, sizeof tail);
  char* buffer = records::StringBuffer(block);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer), head);
  std::memcpy(buffer + kFixedTimeLength + 1 - sizeof tail, &tail, sizeof tail);
  return NoError;
}

extern "C" std::int32_t DTS_CALL DTSToS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return ParameterMissing;
  double hundredths;
  if (!FixedTimeTextToHundredths(text, hundredths)) return ScannedDTSToS(block);
  records::StoreNumber(block, hundredths);
  return NoError;
}
