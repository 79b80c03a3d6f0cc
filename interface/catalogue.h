// catalogue.h -- the layout of the static tables through which the host
// learns the functions.
//
// dtsconv.h gives the host the offsets and sizes; these are the records
// that the library builds its tables from, pinned to those offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dtsconv.h"

// Packed, 6 bytes: the descriptor's own size, then the table's address.
// Declared, opaque, by dtsconv.h, whose exports return its address.
struct __attribute__((packed)) TableDescriptor {
  std::uint16_t size;
  const void* table;
};
static_assert(sizeof(TableDescriptor) == DTSCONV_DESCRIPTOR_BYTES);
static_assert(offsetof(TableDescriptor, size) == DTSCONV_DESCRIPTOR_SIZE);
static_assert(offsetof(TableDescriptor, table) == DTSCONV_DESCRIPTOR_TABLE);

namespace dtsconv {

// One function: its signature text ("Date DTSToDate (String)"), the entry
// point that evaluates it, and a reserved word that is always 0.
struct FunctionDefinition {
  const char* signature;
  DtsconvEntryPoint entry_point;
  std::uint32_t reserved;
};
static_assert(sizeof(FunctionDefinition) == DTSCONV_DEFINITION_BYTES);
static_assert(offsetof(FunctionDefinition, signature) == DTSCONV_DEFINITION_SIGNATURE);
static_assert(offsetof(FunctionDefinition, entry_point) == DTSCONV_DEFINITION_ENTRY_POINT);
static_assert(offsetof(FunctionDefinition, reserved) == DTSCONV_DEFINITION_RESERVED);

}  // namespace dtsconv
