// catalogue.cpp -- definitions, templates, examples and error texts.
//
// Everything here is constant, built into read-only data, and valid from
// load to unload; the host may hold these addresses for as long as it likes.
#include "catalogue.h"

#include <cstddef>

#include "dtsconv.h"
#include "records.h"
#include "status.h"

namespace dtsconv {
namespace {

// Closed by an entry whose three words are all 0.
constexpr FunctionDefinition kDefinitions[] = {
    {"Date DTSToDate (String)", DTSToD, 0},
    {"String DTSToTimeString (String)", DTSToTS, 0},
    {"Number DTSToSeconds (String)", DTSToS, 0},
    {nullptr, nullptr, 0},
};

// One text per function, in the order of the definitions, closed by 0.
constexpr const char* kTemplates[] = {
    "DTSToDate (!)",
    "DTSToTimeString (!)",
    "DTSToSeconds (!)",
    nullptr,
};

// Each example opens with a TAB.
constexpr const char* kExamples[] = {
    "\tDTSToDate (DateTimeString)",
    "\tDTSToTimeString (DateTimeString)",
    "\tDTSToSeconds (DateTimeString)",
    nullptr,
};

constexpr TableDescriptor kDefinitionsDescriptor = {sizeof(TableDescriptor), kDefinitions};
constexpr TableDescriptor kTemplatesDescriptor = {sizeof(TableDescriptor), kTemplates};
constexpr TableDescriptor kExamplesDescriptor = {sizeof(TableDescriptor), kExamples};

// Indexed by error number; numbers without a text of their own get kUnknownError.
constexpr const char* kMessages[] = {
    "No Error.",  // NoError
    nullptr,     nullptr,
    nullptr,     nullptr,
    nullptr,     "Parameter Missing: the function was called without its DateTimeString argument.",
};
static_assert(sizeof kMessages / sizeof kMessages[0] == ParameterMissing + 1);
constexpr const char kUnknownError[] = "Unknown Error: this error number has no message.";

}  // namespace
}  // namespace dtsconv

extern "C" const TableDescriptor* DTSCONV_CALL UFGetFunctionDefStrings() {
  return &dtsconv::kDefinitionsDescriptor;
}

extern "C" const TableDescriptor* DTSCONV_CALL UFGetFunctionTemplates() {
  return &dtsconv::kTemplatesDescriptor;
}

extern "C" const TableDescriptor* DTSCONV_CALL UFGetFunctionExamples() {
  return &dtsconv::kExamplesDescriptor;
}

extern "C" const char* DTSCONV_CALL UFErrorRecovery(const ErrorBlock* block, unsigned int) {
  // The host may ask about any number, or pass no block: never read outside
  // the table, and never through address 0.
  using dtsconv::kMessages;
  if (block == nullptr) return dtsconv::kUnknownError;
  const std::uint16_t number = dtsconv::records::ErrorNumber(block);
  constexpr std::size_t count = sizeof kMessages / sizeof kMessages[0];
  if (number >= count || kMessages[number] == nullptr) return dtsconv::kUnknownError;
  return kMessages[number];
}
