// catalogue_reader.h -- what the host learns from the library's catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_call.h"
#include "loaded_library.h"

namespace host {

// One function as the catalogue gives it.
struct CatalogueFunction {
  std::string signature;  // "Date DTSToDate (String)"
  std::string name;       // "DTSToDate": the second word of the signature
  ResultKind kind = ResultKind::Date;
  DtsconvEntryPoint entry = nullptr;
  std::string entry_name;  // "DTSToD": the name the library exports it under
  std::string template_text;
  std::string example;  // as stored, opening with a TAB
};

// What a fault message names while `f` runs: the export of its entry point,
// or the function's own name when no export has the entry point's address.
inline const char* RunningName(const CatalogueFunction& f) {
  return f.entry_name.empty() ? f.name.c_str() : f.entry_name.c_str();
}

// An interface version as UFGetVersion gives it, major byte then minor:
// "1.0" for 0x0100.
inline std::string InterfaceVersionText(unsigned version) {
  return std::to_string(version >> 8) + "." + std::to_string(version & 0xFF);
}

// The catalogue's exports, as the host finds them by name.
using TableGetter = decltype(&UFGetFunctionDefStrings);
using ErrorRecovery = decltype(&UFErrorRecovery);

// The address of the table that a descriptor names, after checking that the
// descriptor opens with its own size, DTSCONV_DESCRIPTOR_BYTES; nullptr otherwise.
const void* DescribedTable(const void* descriptor);

// Reads the definitions, templates and examples. On failure returns false
// and says why in `error`.
bool ReadCatalogue(const LoadedLibrary& library, std::vector<CatalogueFunction>* functions,
                   std::string* error);

// The library's message for `status`, through UFErrorRecovery; empty when
// it gives none.
std::string ErrorText(const LoadedLibrary& library, std::int32_t status);

}  // namespace host
