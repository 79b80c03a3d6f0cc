// records.h -- the host's packed call records, read and written where they stand.
//
// The host lays its records out packed and little-endian, at the offsets that
// dtsconv.h gives, so the fields at offsets 2 and 26 are not aligned to their
// width. Every access goes through memcpy at the field's offset; nothing
// casts a record address to a wider type. The library touches no other byte
// of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dtsconv.h"

static_assert(sizeof(void*) == 4, "the host's records hold 32-bit addresses");
static_assert(DTSCONV_CALLBLOCK_MIN_SIZE == DTSCONV_CALLBLOCK_FIRST_PARAMETER + sizeof(void*));
static_assert(DTSCONV_PARAMENTRY_MIN_SIZE >= DTSCONV_PARAMENTRY_TEXT + sizeof(void*));
static_assert(DTSCONV_ERRORBLOCK_MIN_SIZE ==
              DTSCONV_ERRORBLOCK_ERROR_NUMBER + sizeof(std::uint16_t));

namespace dtsconv::records {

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

inline ParamEntry* FirstParameter(const CallBlock* block) {
  return ReadAt<ParamEntry*>(block, DTSCONV_CALLBLOCK_FIRST_PARAMETER);
}

inline ParamEntry* NextParameter(const ParamEntry* entry) {
  return ReadAt<ParamEntry*>(entry, DTSCONV_PARAMENTRY_NEXT);
}

inline const char* ParameterText(const ParamEntry* entry) {
  return ReadAt<const char*>(entry, DTSCONV_PARAMENTRY_TEXT);
}

inline void StoreDate(CallBlock* block, std::int32_t day_number) {
  WriteAt(block, DTSCONV_CALLBLOCK_RETURN_SLOT, day_number);
}

inline void StoreNumber(CallBlock* block, double number) {
  WriteAt(block, DTSCONV_CALLBLOCK_RETURN_SLOT, number);
}

// The host's String buffer, DTSCONV_STRING_BUFFER_SIZE bytes, whose address
// the host stored in the return slot.
inline char* StringBuffer(const CallBlock* block) {
  return ReadAt<char*>(block, DTSCONV_CALLBLOCK_RETURN_SLOT);
}

inline std::uint16_t ErrorNumber(const ErrorBlock* block) {
  return ReadAt<std::uint16_t>(block, DTSCONV_ERRORBLOCK_ERROR_NUMBER);
}

}  // namespace dtsconv::records
