// entry_checks.h -- call each entry point through records of exactly the
// size that the library may touch, and check what it did to them.
//
// The CallBlock is a heap block of 30 bytes (the return slot at 2 to 9, the
// first parameter at 26 to 29) and the ParamEntry one of 16 bytes (the link
// at 2 to 5, the text at 12 to 15), so that AddressSanitizer catches any
// access past them; the String buffer is exactly 255 bytes. After the call
// every byte outside the result's own bytes must be as it was, and the
// result must be what the C library's reference gives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dtsconv.h"
#include "expected_catalogue.h"
#include "fuzz_text.h"
#include "host_call.h"
#include "sscanf_reference.h"

inline constexpr std::size_t kCallBlockBytes = DTSCONV_CALLBLOCK_MIN_SIZE;
inline constexpr std::size_t kParamEntryBytes = DTSCONV_PARAMENTRY_MIN_SIZE;
inline constexpr std::size_t kErrorBlockBytes = DTSCONV_ERRORBLOCK_MIN_SIZE;
inline constexpr unsigned char kUnwritten = 0xA5;  // fills the String buffer before a call

// What the block offers: the text, no first parameter at all, or a first
// parameter whose text address is 0 (outside the contract; the library
// answers DTSCONV_PARAMETER_MISSING for it too).
enum class FuzzParameter { Text, Missing, NoText };

inline void* HeapCopy(const void* bytes, std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) std::abort();
  std::memcpy(block, bytes, size);
  return block;
}

// One call's records on the heap, each exactly as large as the library may
// touch, and a copy of the bytes that they held before the call.
struct FuzzRecords {
  unsigned char* block;
  unsigned char* entry;
  char* buffer;
  unsigned char block_before[kCallBlockBytes];
  unsigned char entry_before[kParamEntryBytes];
};

// The records start as copies of `block_bytes` and `entry_bytes`, with the
// addresses that the host must supply put in; the String buffer is all
// kUnwritten.
inline void LayOutRecords(FuzzRecords& r, host::ResultKind kind, const char* text,
                          const std::uint8_t* block_bytes, const std::uint8_t* entry_bytes,
                          FuzzParameter parameter) {
  r.block = static_cast<unsigned char*>(HeapCopy(block_bytes, kCallBlockBytes));
  r.entry = static_cast<unsigned char*>(HeapCopy(entry_bytes, kParamEntryBytes));
  r.buffer = static_cast<char*>(std::malloc(kStringBytes));
  if (r.buffer == nullptr) std::abort();
  std::memset(r.buffer, kUnwritten, kStringBytes);
  host::WriteAddress(r.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER,
                     parameter == FuzzParameter::Missing ? nullptr : r.entry);
  host::WriteAddress(r.entry, DTSCONV_PARAMENTRY_TEXT,
                     parameter == FuzzParameter::NoText ? nullptr : text);
  if (kind == host::ResultKind::String) {
    host::WriteAddress(r.block, DTSCONV_CALLBLOCK_RETURN_SLOT, r.buffer);
  }
  std::memcpy(r.block_before, r.block, kCallBlockBytes);
  std::memcpy(r.entry_before, r.entry, kParamEntryBytes);
}

inline void FreeRecords(FuzzRecords& r) {
  std::free(r.buffer);
  std::free(r.entry);
  std::free(r.block);
}

// The CallBlock keeps every byte but the result's own (a Date's four, a
// Number's eight, none for a String or a missing parameter), and the
// ParamEntry keeps all of its bytes.
inline void CheckOnlyTheResultWritten(const FuzzRecords& r, host::ResultKind kind, bool missing) {
  std::size_t written = 0;
  if (!missing && kind == host::ResultKind::Date) written = 4;
  if (!missing && kind == host::ResultKind::Number) written = 8;
  const std::size_t after = DTSCONV_CALLBLOCK_RETURN_SLOT + written;
  FUZZ_CHECK(std::memcmp(r.block, r.block_before, DTSCONV_CALLBLOCK_RETURN_SLOT) == 0 &&
                 std::memcmp(r.block + after, r.block_before + after, kCallBlockBytes - after) == 0,
             "CallBlock bytes outside the result changed");
  FUZZ_CHECK(std::memcmp(r.entry, r.entry_before, kParamEntryBytes) == 0, "ParamEntry changed");
}

// No String buffer byte from `from` on was written.
inline void CheckBufferUnwrittenFrom(const char* buffer, std::size_t from) {
  for (std::size_t i = from; i < kStringBytes; ++i) {
    FUZZ_CHECK(static_cast<unsigned char>(buffer[i]) == kUnwritten, "buffer byte %zu written", i);
  }
}

// The result in the slot, or in the String buffer, is what the C library's
// reference gives for `text`; nothing past the String's NUL was written.
inline void CheckResult(const FuzzRecords& r, host::ResultKind kind, const char* text) {
  if (kind == host::ResultKind::Date) {
    std::int32_t date;
    std::memcpy(&date, r.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof date);
    const std::int32_t expected = ReferenceDayNumber(text);
    FUZZ_CHECK(date == expected, "DTSToD gave %d, the reference %d", static_cast<int>(date),
               static_cast<int>(expected));
  } else if (kind == host::ResultKind::Number) {
    double number;
    std::memcpy(&number, r.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof number);
    const double expected = ReferenceHundredths(text);
    FUZZ_CHECK(number == expected, "DTSToS gave %.17g, the reference %.17g", number, expected);
  } else {
    const void* nul = std::memchr(r.buffer, 0, kStringBytes);
    FUZZ_CHECK(nul != nullptr, "no NUL in the String buffer");
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - r.buffer);
    FUZZ_CHECK(std::string(r.buffer, length) == ReferenceTimeString(text), "DTSToTS gave \"%s\"",
               r.buffer);
    CheckBufferUnwrittenFrom(r.buffer, length + 1);
  }
}

// Calls `entry_point` on `text` through records made from `block_bytes` and
// `entry_bytes`, and checks its status, its result and every byte around it.
inline void CheckEntryPoint(DtsconvEntryPoint entry_point, host::ResultKind kind, const char* text,
                            const std::uint8_t* block_bytes, const std::uint8_t* entry_bytes,
                            FuzzParameter parameter) {
  const bool missing = parameter != FuzzParameter::Text;
  FuzzRecords records;
  LayOutRecords(records, kind, text, block_bytes, entry_bytes, parameter);

  const int status = entry_point(host::AsCallBlock(records.block));

  CheckOnlyTheResultWritten(records, kind, missing);
  if (missing) {
    FUZZ_CHECK(status == DTSCONV_PARAMETER_MISSING, "status %d", status);
    CheckBufferUnwrittenFrom(records.buffer, 0);
  } else {
    FUZZ_CHECK(status == DTSCONV_NO_ERROR, "status %d", status);
    CheckResult(records, kind, text);
  }
  FreeRecords(records);
}

// All three entry points on one text; the text itself must stay unchanged.
inline void CheckAllEntryPoints(const char* text, const std::uint8_t* block_bytes,
                                const std::uint8_t* entry_bytes, FuzzParameter parameter) {
  const std::string before = text;
  CheckEntryPoint(DTSToD, host::ResultKind::Date, text, block_bytes, entry_bytes, parameter);
  CheckEntryPoint(DTSToTS, host::ResultKind::String, text, block_bytes, entry_bytes, parameter);
  CheckEntryPoint(DTSToS, host::ResultKind::Number, text, block_bytes, entry_bytes, parameter);
  FUZZ_CHECK(before == text, "the text changed");
}

// UFErrorRecovery on an ErrorBlock of exactly the four bytes it may read.
inline void CheckErrorRecovery(const std::uint8_t* error_bytes, std::uint32_t second) {
  auto* error = static_cast<unsigned char*>(HeapCopy(error_bytes, kErrorBlockBytes));
  const char* message = UFErrorRecovery(reinterpret_cast<const ErrorBlock*>(error), second);
  FUZZ_CHECK(message != nullptr, "no message");
  std::uint16_t number;
  std::memcpy(&number, error + DTSCONV_ERRORBLOCK_ERROR_NUMBER, sizeof number);
  if (number == 0)
    FUZZ_CHECK(std::strcmp(message, host::kNoErrorText) == 0, "message \"%s\"", message);
  FUZZ_CHECK(std::memcmp(error, error_bytes, kErrorBlockBytes) == 0, "ErrorBlock changed");
  std::free(error);
}
