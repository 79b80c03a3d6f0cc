// host_call.cpp -- one host call, from laid-out records to the shown result.
#include "host_call.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "call_probe.h"
#include "decimal_digits.h"
#include "fault_guard.h"

namespace host {

bool ResultKindOf(const std::string& signature, ResultKind* kind) {
  const std::string word = signature.substr(0, signature.find(' '));
  if (word == "Date")
    *kind = ResultKind::Date;
  else if (word == "Number")
    *kind = ResultKind::Number;
  else if (word == "String")
    *kind = ResultKind::String;
  else
    return false;
  return true;
}

std::uint32_t ReadU32(const void* record, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

void WriteU32(void* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

void WriteAddress(void* record, std::size_t offset, const void* address) {
  WriteU32(record, offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
}

void LayOut(CallRecords& records, const char* text, ResultKind kind) {
  WriteAddress(records.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, records.entry);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_NEXT, nullptr);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_TEXT, text);
  if (kind == ResultKind::String) {
    WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, records.buffer);
  }
}

namespace {

// Out of the way of the common case, which then builds no text.
[[noreturn, gnu::noinline, gnu::cold]] void Broken(const ProbeFrame& frame, const char* text) {
  ReportBrokenCall(BrokenRules(Judged(frame)), text);
}

}  // namespace

std::uint32_t CallExport(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                         const char* text) {
  ProbeFrame frame;
  frame.function = function;
  frame.arguments = arguments;
  frame.count = count;
  frame.misalign = 0;
  if (ProbeCall(&frame) != 0) Broken(frame, text);
  return frame.eax;
}

std::int32_t CallOn(CallRecords& records, DtsconvEntryPoint entry, ResultKind kind,
                    const char* text) {
  LayOut(records, text, kind);
  const std::uint32_t block =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(records.block));
  return static_cast<std::int32_t>(
      CallExport(reinterpret_cast<const void*>(entry), &block, 1, text));
}

std::string_view SlotText(const CallRecords& records) {
  // The NUL, looked for 16 bytes at a time (the last 16 overlap the ones
  // before): for a text of a few bytes, strnlen's set-up costs more.
  constexpr std::size_t kSize = sizeof records.buffer;
  static_assert(kSize >= 16);
  for (std::size_t at = 0;; at += 16) {
    const std::size_t from = std::min(at, kSize - 16);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records.buffer + from));
    const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    if (nuls != 0) return {records.buffer, from + __builtin_ctz(static_cast<unsigned>(nuls))};
    if (from == kSize - 16) return {records.buffer, kSize};
  }
}

CallResult ResultOf(std::int32_t status, const CallRecords& records, ResultKind kind) {
  CallResult result;
  result.status = status;
  if (status != DTSCONV_NO_ERROR) return result;
  switch (kind) {
    case ResultKind::Date:
      result.date = SlotDate(records);
      break;
    case ResultKind::Number:
      result.number = SlotNumber(records);
      break;
    case ResultKind::String:
      result.text = SlotText(records);
      break;
  }
  return result;
}

CallResult Call(DtsconvEntryPoint entry, ResultKind kind, const char* text) {
  CallRecords records;
  const std::int32_t status = CallOn(records, entry, kind, text);
  return ResultOf(status, records, kind);
}

char* WriteDate(std::int32_t date, char* first) {
  return WriteWhole(date, first);
}

// The shortest text that reads back as the same double: a whole number
// shows as its digits, the common case written the quicker way.
char* WriteNumber(double number, char* first) {
  constexpr double kLimit = 2147483647.0;
  if (number >= -kLimit && number <= kLimit) {
    const auto whole = static_cast<std::int32_t>(number);
    if (whole == number && (whole != 0 || !std::signbit(number))) {
      return WriteWhole(whole, first);
    }
  }
  return std::to_chars(first, first + kShownNumberSize, number).ptr;
}

std::string Show(const CallResult& result, ResultKind kind) {
  char shown[kShownNumberSize];
  switch (kind) {
    case ResultKind::Date:
      return {shown, WriteDate(result.date, shown)};
    case ResultKind::Number:
      return {shown, WriteNumber(result.number, shown)};
    case ResultKind::String:
      return result.text;
  }
  return {};
}

}  // namespace host
