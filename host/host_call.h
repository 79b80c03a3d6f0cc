// host_call.h -- lay out the host's records for one call and read the result.
//
// This is the host's side of the boundary, written from the host's own
// description of its records: a CallBlock whose return slot stands at offset
// 2 and whose first ParamEntry address stands at offset 26, and a ParamEntry
// with its link at offset 2 and its text address at offset 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/calling_convention.h"

namespace host {

inline constexpr std::size_t kSlotOffset = 2;
inline constexpr std::size_t kFirstEntryOffset = 26;
inline constexpr std::size_t kNextEntryOffset = 2;
inline constexpr std::size_t kTextOffset = 12;
inline constexpr std::size_t kCallBlockSize = 32;
inline constexpr std::size_t kParamEntrySize = 16;
// Every String call gets a buffer of this many bytes, NUL included.
inline constexpr std::size_t kStringBufferSize = 255;

inline constexpr std::int32_t kNoError = 0;
inline constexpr std::int32_t kParameterMissing = 6;

using EntryPoint = std::int32_t(DTS_CALL*)(void* call_block);

enum class ResultKind { Date, Number, String };

// The result kind that opens a signature text ("Date DTSToDate (String)"),
// or false when the first word names no kind.
bool ResultKindOf(const std::string& signature, ResultKind* kind);

// The host's records for one call with one text parameter.
struct CallRecords {
  unsigned char block[kCallBlockSize] = {};
  unsigned char entry[kParamEntrySize] = {};
  char buffer[kStringBufferSize] = {};
};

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

// Calls `entry` on `text` the way the host does, and reads the slot by `kind`.
CallResult Call(EntryPoint entry, ResultKind kind, const char* text);

// The result as the host shows it: the day number, the number, or the text.
std::string Show(const CallResult& result, ResultKind kind);

}  // namespace host
