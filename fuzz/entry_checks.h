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

#include "conversions/entry_points.h"
#include "fuzz/fuzz_text.h"
#include "fuzz/reference.h"
#include "host/host_call.h"
#include "interface/catalogue.h"

inline constexpr std::size_t kCallBlockBytes = 30;
inline constexpr std::size_t kParamEntryBytes = 16;
inline constexpr std::size_t kErrorBlockBytes = 4;
inline constexpr unsigned char kUnwritten = 0xA5;  // fills the String buffer before a call

enum class FuzzKind { Date, Number, String };

// What the block offers: the text, no first parameter at all, or a first
// parameter whose text address is 0 (outside the contract; the library
// answers ParameterMissing for it too).
enum class FuzzParameter { Text, Missing, NoText };

inline void* HeapCopy(const void* bytes, std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) std::abort();
  std::memcpy(block, bytes, size);
  return block;
}

// Calls `entry_point` on `text`; the records start as copies of `block_bytes`
// and `entry_bytes`, with the addresses that the host must supply put in.
template <typename EntryPoint>
void CheckEntryPoint(EntryPoint entry_point, FuzzKind kind, const char* text,
                     const std::uint8_t* block_bytes, const std::uint8_t* entry_bytes,
                     FuzzParameter parameter) {
  const bool missing = parameter != FuzzParameter::Text;
  auto* block = static_cast<unsigned char*>(HeapCopy(block_bytes, kCallBlockBytes));
  auto* entry = static_cast<unsigned char*>(HeapCopy(entry_bytes, kParamEntryBytes));
  auto* buffer = static_cast<char*>(std::malloc(kStringBytes));
  if (buffer == nullptr) std::abort();
  std::memset(buffer, kUnwritten, kStringBytes);
  host::WriteAddress(block, host::kFirstEntryOffset,
                     parameter == FuzzParameter::Missing ? nullptr : entry);
  host::WriteAddress(entry, host::kTextOffset, parameter == FuzzParameter::NoText ? nullptr : text);
  if (kind == FuzzKind::String) host::WriteAddress(block, host::kSlotOffset, buffer);
  unsigned char block_before[kCallBlockBytes], entry_before[kParamEntryBytes];
  std::memcpy(block_before, block, kCallBlockBytes);
  std::memcpy(entry_before, entry, kParamEntryBytes);

  const std::int32_t status = entry_point(reinterpret_cast<CallBlock*>(block));

  // The bytes that the call may write: a Date's four, a Number's eight.
  std::size_t written = 0;
  if (!missing && kind == FuzzKind::Date) written = 4;
  if (!missing && kind == FuzzKind::Number) written = 8;
  const std::size_t after = host::kSlotOffset + written;
  FUZZ_CHECK(std::memcmp(block, block_before, host::kSlotOffset) == 0 &&
                 std::memcmp(block + after, block_before + after, kCallBlockBytes - after) == 0,
             "CallBlock bytes outside the result changed");
  FUZZ_CHECK(std::memcmp(entry, entry_before, kParamEntryBytes) == 0, "ParamEntry changed");

  if (missing) {
    FUZZ_CHECK(status == host::kParameterMissing, "status %d", static_cast<int>(status));
    for (std::size_t i = 0; i < kStringBytes; ++i) {
      FUZZ_CHECK(static_cast<unsigned char>(buffer[i]) == kUnwritten, "buffer byte %zu written", i);
    }
  } else {
    FUZZ_CHECK(status == host::kNoError, "status %d", static_cast<int>(status));
    if (kind == FuzzKind::Date) {
      std::int32_t date;
      std::memcpy(&date, block + host::kSlotOffset, sizeof date);
      const std::int32_t expected = ReferenceDayNumber(text);
      FUZZ_CHECK(date == expected, "DTSToD gave %d, the reference %d", static_cast<int>(date),
                 static_cast<int>(expected));
    } else if (kind == FuzzKind::Number) {
      double number;
      std::memcpy(&number, block + host::kSlotOffset, sizeof number);
      const double expected = ReferenceHundredths(text);
      FUZZ_CHECK(number == expected, "DTSToS gave %.17g, the reference %.17g", number, expected);
    } else {
      const void* nul = std::memchr(buffer, 0, kStringBytes);
      FUZZ_CHECK(nul != nullptr, "no NUL in the String buffer");
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
      FUZZ_CHECK(std::string(buffer, length) == ReferenceTimeString(text), "DTSToTS gave \"%s\"",
                 buffer);
      for (std::size_t i = length + 1; i < kStringBytes; ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(buffer[i]) == kUnwritten, "buffer byte %zu written",
                   i);
      }
    }
  }
  std::free(buffer);
  std::free(entry);
  std::free(block);
}

// All three entry points on one text; the text itself must stay unchanged.
inline void CheckAllEntryPoints(const char* text, const std::uint8_t* block_bytes,
                                const std::uint8_t* entry_bytes, FuzzParameter parameter) {
  const std::string before = text;
  CheckEntryPoint(DTSToD, FuzzKind::Date, text, block_bytes, entry_bytes, parameter);
  CheckEntryPoint(DTSToTS, FuzzKind::String, text, block_bytes, entry_bytes, parameter);
  CheckEntryPoint(DTSToS, FuzzKind::Number, text, block_bytes, entry_bytes, parameter);
  FUZZ_CHECK(before == text, "the text changed");
}

// UFErrorRecovery on an ErrorBlock of exactly the four bytes it may read.
inline void CheckErrorRecovery(const std::uint8_t* error_bytes, std::uint32_t second) {
  auto* error = static_cast<unsigned char*>(HeapCopy(error_bytes, kErrorBlockBytes));
  const char* message = UFErrorRecovery(reinterpret_cast<const ErrorBlock*>(error), second);
  FUZZ_CHECK(message != nullptr, "no message");
  std::uint16_t number;
  std::memcpy(&number, error + 2, sizeof number);
  if (number == 0) FUZZ_CHECK(std::strcmp(message, "No Error.") == 0, "message \"%s\"", message);
  FUZZ_CHECK(std::memcmp(error, error_bytes, kErrorBlockBytes) == 0, "ErrorBlock changed");
  std::free(error);
}
