// host_call.h -- lay out the host's records for one call and read the result.
//
// This is the host's side of the boundary, laid out at the offsets that
// dtsconv.h gives: a CallBlock with its return slot and its first
// ParamEntry's address, and a ParamEntry with its link and its text address.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "call_probe.h"
#include "decimal_digits.h"
#include "dtsconv.h"
#include "entry_points.h"
#include "fault_guard.h"

namespace host {

// The result kind that opens a signature text ("Date DTSToDate (String)"),
// or false when the first word names no kind.
bool ResultKindOf(const std::string& signature, ResultKind* kind);

// What the bytes just past a String buffer hold, so that a call that
// writes past the buffer's end shows.
inline constexpr unsigned char kPastBufferFill = 0xC5;

// The host's records for one call with one text parameter.
// Beside them, what the probe found of the last call on them.
struct CallRecords {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE] = {};
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE] = {};
  char buffer[DTSCONV_STRING_BUFFER_SIZE] = {};
  // Right after the buffer, where a write past its end lands first.
  unsigned char past_buffer[4] = {kPastBufferFill, kPastBufferFill, kPastBufferFill,
                                  kPastBufferFill};
  std::uint32_t broken = 0;    // the ProbeRule bits that the call broke
  std::int32_t imbalance = 0;  // and how far it left ESP off
};

// Whether the bytes just past the records' String buffer are as they were
// laid out: a word compared, as the tool looks after every call.
inline bool PastBufferKept(const CallRecords& records) {
  static constexpr unsigned char kFill[sizeof records.past_buffer] = {
      kPastBufferFill, kPastBufferFill, kPastBufferFill, kPastBufferFill};
  return std::memcmp(records.past_buffer, kFill, sizeof kFill) == 0;
}

// The host's bytes of a CallBlock, as the type that the exports take.
inline CallBlock* AsCallBlock(unsigned char* bytes) {
  return reinterpret_cast<CallBlock*>(bytes);
}

std::uint32_t ReadU32(const void* record, std::size_t offset);
inline void WriteU32(void* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
inline void WriteAddress(void* record, std::size_t offset, const void* address) {
  WriteU32(record, offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
}

// Links `records` so that the block's first parameter is `text`, and, for a
// String call, puts the address of records.buffer in the return slot.
// Inline: the tool lays out the records before every call.
inline void LayOut(CallRecords& records, const char* text, ResultKind kind) {
  WriteAddress(records.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, records.entry);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_NEXT, nullptr);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_TEXT, text);
  if (kind == ResultKind::String) {
    WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, records.buffer);
  }
}

struct CallResult {
  std::int32_t status = 0;
  std::int32_t date = 0;       // Date
  double number = 0;           // Number
  std::string text;            // String
  std::uint32_t broken = 0;    // the rules of the calling convention that the call broke
  std::int32_t imbalance = 0;  // and how far it left ESP off
};

// Calls the export `function` with `count` 32-bit arguments through the
// probe (call_probe.h): what it returns. A rule of the calling convention
// that the call breaks ends the tool as a fault does, naming the export
// that runs and `text`.
std::uint32_t CallExport(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                         const char* text = nullptr);

// Lays out `records` for `text` and calls `entry` on them through
// CallExport: the status; the result is in the records, for the readers
// below.
std::int32_t CallOn(CallRecords& records, DtsconvEntryPoint entry, ResultKind kind,
                    const char* text);

// Ends the tool as a fault does: the call that `frame` describes broke a
// rule of the calling convention, on `text` (or on no text, nullptr).
[[noreturn]] void EndBrokenCall(const ProbeFrame& frame, const char* text);

// Ends the tool as a fault does: the call of the export `name` wrote past
// the end of the records' String buffer, on `text`.
[[noreturn]] void EndWritePastBuffer(const char* name, const char* text);

// One entry point called on text after text, as the tool calls each chosen
// function on every row: its records, and the probe's frame, whose fields
// that stay the same SetUpRepeatedCall sets once. The frame holds the
// address of `block`, so the record stays where it was set up.
struct RepeatedCall {
  CallRecords records;
  ResultKind kind = ResultKind::Date;
  std::uint32_t block = 0;  // the one argument: the address of records.block
  ProbeFrame frame = {};
};
void SetUpRepeatedCall(RepeatedCall& call, DtsconvEntryPoint entry, ResultKind kind);

// CallOn for a RepeatedCall, inline: the records laid out for `text`, the
// call through the probe, the status. The caller names the text
// (RunningOnText) around its calls on it, once for all of them.
inline std::int32_t CallAgain(RepeatedCall& call, const char* text) {
  LayOut(call.records, text, call.kind);
  const std::uint64_t probed = ProbeCall(&call.frame);
  if (ProbeBroken(probed)) EndBrokenCall(call.frame, text);
  return static_cast<std::int32_t>(ProbeResult(probed));
}

// The slot's readers are inline: the tool reads a slot on every row.
inline std::int32_t SlotDate(const CallRecords& records) {
  std::int32_t date;
  std::memcpy(&date, records.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof date);
  return date;
}
inline double SlotNumber(const CallRecords& records) {
  double number;
  std::memcpy(&number, records.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof number);
  return number;
}
inline std::string_view SlotText(const CallRecords& records) {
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

// What a call that gave `status` delivered: the slot read by `kind`, when
// the status is NoError, and the rules that it broke.
CallResult ResultOf(std::int32_t status, const CallRecords& records, ResultKind kind);

// Calls `entry` on `text` the way the host does, and reads the slot by `kind`.
CallResult Call(DtsconvEntryPoint entry, ResultKind kind, const char* text);

// Room for a day number or a Number as the host shows it.
inline constexpr std::size_t kShownNumberSize = 32;

// Writes the day number, or the Number, as the host shows it, from `first`
// on (at most kShownNumberSize characters); returns the end. Inline, as
// the tool writes them on every row. A Number shows as the shortest text
// that reads back as the same double (WriteAnyNumber, out of line); a whole
// one, the common case, as its digits, written the quicker way.
inline char* WriteDate(std::int32_t date, char* first) {
  return WriteWhole(date, first);
}
char* WriteAnyNumber(double number, char* first);
inline char* WriteNumber(double number, char* first) {
  constexpr double kLimit = 2147483647.0;
  if (number >= -kLimit && number <= kLimit) {
    const auto whole = static_cast<std::int32_t>(number);
    if (whole == number && (whole != 0 || !std::signbit(number))) return WriteWhole(whole, first);
  }
  return WriteAnyNumber(number, first);
}

// The result as the host shows it: the day number, the number, or the text.
std::string Show(const CallResult& result, ResultKind kind);

}  // namespace host
