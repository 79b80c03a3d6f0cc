// host_call.h -- lay out the host's records for one call and read the result.
//
// This is the host's side of the boundary, laid out at the offsets that
// dtsconv.h gives: a CallBlock with its return slot and its first
// ParamEntry's address, and a ParamEntry with its link and its text address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dtsconv.h"

namespace host {

enum class ResultKind { Date, Number, String };

// The result kind that opens a signature text ("Date DTSToDate (String)"),
// or false when the first word names no kind.
bool ResultKindOf(const std::string& signature, ResultKind* kind);

// The host's records for one call with one text parameter.
struct CallRecords {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE] = {};
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE] = {};
  char buffer[DTSCONV_STRING_BUFFER_SIZE] = {};
};

// The host's bytes of a CallBlock, as the type that the exports take.
inline CallBlock* AsCallBlock(unsigned char* bytes) {
  return reinterpret_cast<CallBlock*>(bytes);
}

// Links `records` so that the block's first parameter is `text`, and, for a
// String call, puts the address of records.buffer in the return slot.
void LayOut(CallRecords& records, const char* text, ResultKind kind);

std::uint32_t ReadU32(const void* record, std::size_t offset);
void WriteU32(void* record, std::size_t offset, std::uint32_t value);
void WriteAddress(void* record, std::size_t offset, const void* address);

struct CallResult {
  std::int32_t status = 0;
  std::int32_t date = 0;  // Date
  double number = 0;      // Number
  std::string text;       // String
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
std::string_view SlotText(const CallRecords& records);

// What a call that gave `status` delivered: the slot read by `kind`, when
// the status is NoError.
CallResult ResultOf(std::int32_t status, const CallRecords& records, ResultKind kind);

// Calls `entry` on `text` the way the host does, and reads the slot by `kind`.
CallResult Call(DtsconvEntryPoint entry, ResultKind kind, const char* text);

// Room for a day number or a Number as the host shows it.
inline constexpr std::size_t kShownNumberSize = 32;

// Writes the day number, or the Number, as the host shows it, from `first`
// on (at most kShownNumberSize characters); returns the end.
char* WriteDate(std::int32_t date, char* first);
char* WriteNumber(double number, char* first);

// The result as the host shows it: the day number, the number, or the text.
std::string Show(const CallResult& result, ResultKind kind);

}  // namespace host
