// records.h -- the host's packed call records, read and written where they stand.
//
// The host lays its records out packed and little-endian, so the fields at
// offsets 2 and 26 are not aligned to their width. Every access goes through
// memcpy at the field's offset; nothing casts a record address to a wider
// type. The library touches no other byte of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(sizeof(void*) == 4, "the host's records hold 32-bit addresses");

// Opaque: the library knows offsets into these records, not their layout.
struct CallBlock;
struct ParamEntry;
struct ErrorBlock;

namespace records {

// CallBlock
inline constexpr std::size_t kReturnSlot = 2;       // 8 bytes, used by result kind
inline constexpr std::size_t kFirstParameter = 26;  // ParamEntry*, 0 when there is none
// ParamEntry
inline constexpr std::size_t kNextParameter = 2;   // ParamEntry*, 0 after the last
inline constexpr std::size_t kParameterText = 12;  // NUL-terminated 8-bit text
// ErrorBlock
inline constexpr std::size_t kErrorNumber = 2;  // unsigned 16-bit

// Capacity of the String buffer the host places in the return slot, NUL included.
// The host passes no size, so this is the contract: the library never writes
// more than kStringBufferSize bytes there.
inline constexpr std::size_t kStringBufferSize = 255;

template <typename T>
inline T ReadAt(const void* record, std::size_t offset) {
  T value;
  // T may be a record pointer: the field holds the address, and its 4 bytes are what is read.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

template <typename T>
inline void WriteAt(void* record, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

inline ParamEntry* NextParameter(const ParamEntry* entry) {
  return ReadAt<ParamEntry*>(entry, kNextParameter);
}

inline const char* ParameterText(const ParamEntry* entry) {
  return ReadAt<const char*>(entry, kParameterText);
}

inline void StoreDate(CallBlock* block, std::int32_t day_number) {
  WriteAt(block, kReturnSlot, day_number);
}

inline void StoreNumber(CallBlock* block, double number) {
  WriteAt(block, kReturnSlot, number);
}

inline char* StringBuffer(const CallBlock* block) {
  return ReadAt<char*>(block, kReturnSlot);
}

inline std::uint16_t ErrorNumber(const ErrorBlock* block) {
  return ReadAt<std::uint16_t>(block, kErrorNumber);
}

}  // namespace records
