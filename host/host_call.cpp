// host_call.cpp -- one host call, from laid-out records to the shown result.
#include "host/host_call.h"

#include <cstdio>
#include <cstring>

namespace host {

bool ResultKindOf(const std::string& signature, ResultKind* kind) {
  const std::string word = signature.substr(0, signature.find(' '));
  if (word == "Date")
    *kind = ResultKind::Date;
  else if (word == "Number")
    *kind = ResultKind::Number;
  else if (word == "String")
    *kind = ResultKind::String;
  else
    return false;
  return true;
}

std::uint32_t ReadU32(const void* record, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

void WriteU32(void* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

void WriteAddress(void* record, std::size_t offset, const void* address) {
  WriteU32(record, offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
}

void LayOut(CallRecords& records, const char* text, ResultKind kind) {
  WriteAddress(records.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, records.entry);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_NEXT, nullptr);
  WriteAddress(records.entry, DTSCONV_PARAMENTRY_TEXT, text);
  if (kind == ResultKind::String) {
    WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, records.buffer);
  }
}

CallResult Call(DtsconvEntryPoint entry, ResultKind kind, const char* text) {
  CallRecords records;
  LayOut(records, text, kind);
  CallResult result;
  result.status = entry(AsCallBlock(records.block));
  if (result.status != DTSCONV_NO_ERROR) return result;
  switch (kind) {
    case ResultKind::Date:
      std::memcpy(&result.date, records.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof result.date);
      break;
    case ResultKind::Number:
      std::memcpy(&result.number, records.block + DTSCONV_CALLBLOCK_RETURN_SLOT,
                  sizeof result.number);
      break;
    case ResultKind::String:
      result.text.assign(records.buffer, strnlen(records.buffer, sizeof records.buffer));
      break;
  }
  return result;
}

std::string Show(const CallResult& result, ResultKind kind) {
  char shown[64];
  switch (kind) {
    case ResultKind::Date:
      std::snprintf(shown, sizeof shown, "%ld", static_cast<long>(result.date));
      return shown;
    case ResultKind::Number:
      std::snprintf(shown, sizeof shown, "%.17g", result.number);
      return shown;
    case ResultKind::String:
      return result.text;
  }
  return {};
}

}  // namespace host
