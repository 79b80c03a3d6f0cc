// catalogue.h -- the static tables through which the host learns the functions.
#pragma once

#include <cstdint>

#include "interface/calling_convention.h"
#include "interface/records.h"

// Packed, 6 bytes: the descriptor's own size, then the table's address.
struct __attribute__((packed)) TableDescriptor {
  std::uint16_t size;
  const void* table;
};
static_assert(sizeof(TableDescriptor) == 6);

using FunctionEntryPoint = std::int32_t(DTS_CALL*)(CallBlock*);

// One function: its signature text ("Date DTSToDate (String)"), the entry
// point that evaluates it, and a reserved word that is always 0.
struct FunctionDefinition {
  const char* signature;
  FunctionEntryPoint entry_point;
  std::uint32_t reserved;
};
static_assert(sizeof(FunctionDefinition) == 12);

extern "C" {
const TableDescriptor* DTS_CALL UFGetFunctionDefStrings();
const TableDescriptor* DTS_CALL UFGetFunctionTemplates();
const TableDescriptor* DTS_CALL UFGetFunctionExamples();
// The message text for the error number at offset 2 of the ErrorBlock; the
// second argument is not read.
const char* DTS_CALL UFErrorRecovery(const ErrorBlock* block, std::uint32_t unused);
}
