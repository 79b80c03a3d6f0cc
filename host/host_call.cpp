// host_call.cpp -- one host call, from laid-out records to the shown result.
#include "host_call.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "decimal_digits.h"
#include "fault_guard.h"

namespace host {

// Carries a text to an export and turns what comes back into text to show. Call runs the path for
// one text: CallOn lays out the records and passes the block's address to CallExport, which goes
// through the probe, and ResultOf reads the return slot. The same kind must go to each step, since
// it decides both what is laid out and how the slot is read. SetUpRepeatedCall fills a frame once
// for many calls.
bool ResultKindOf(const std::string& signature, ResultKind* kind) {
  // Without a space, find gives npos and substr keeps the whole signature, so "Date" alone names a
  // kind too.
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
  // Copied bytewise, as a record is a plain byte array that need not be aligned for a 32-bit read.
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

// Out of the way of the common case, which then builds no text.
[[gnu::noinline, gnu::cold]] void EndBrokenCall(const ProbeFrame& frame, const char* text) {
  ReportBadCall("broke the calling convention (" + BrokenRules(Judged(frame)) + ")", text);
}

[[gnu::noinline, gnu::cold]] void EndWritePastBuffer(const char* name, const char* text) {
  RunningExport(name);
  ReportBadCall("wrote past the end of the String buffer", text);
}

std::uint32_t CallExport(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                         const char* text) {
  ProbeFrame frame;
  frame.function = function;
  frame.arguments = arguments;
  frame.count = count;
  frame.misalign = 0;
  const std::uint64_t probed = ProbeCall(&frame);
  // The probe packs its verdict and the export's result into one value; the verdict comes first,
  // and EndBrokenCall does not return.
  if (ProbeBroken(probed)) EndBrokenCall(frame, text);
  return ProbeResult(probed);
}

std::int32_t CallOn(CallRecords& records, DtsconvEntryPoint entry, ResultKind kind,
                    const char* text) {
  LayOut(records, text, kind);
  const std::uint32_t block =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(records.block));
  return static_cast<std::int32_t>(
      CallExport(reinterpret_cast<const void*>(entry), &block, 1, text));
}

void SetUpRepeatedCall(RepeatedCall& call, DtsconvEntryPoint entry, ResultKind kind) {
  call.kind = kind;
  call.block = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(call.records.block));
  call.frame.function = reinterpret_cast<const void*>(entry);
  call.frame.arguments = &call.block;
  call.frame.count = 1;
  call.frame.misalign = 0;
  // The tool calls each chosen function row after row in the one state
  // that it never changes: the probe takes it on the first call.
  call.frame.state_taken = 1;
}

CallResult ResultOf(std::int32_t status, const CallRecords& records, ResultKind kind) {
  CallResult result;
  result.status = status;
  result.broken = records.broken;
  result.imbalance = records.imbalance;
  if (status != DTSCONV_NO_ERROR) return result;
  switch (kind) {
    case ResultKind::Date:
      result.date = SlotDate(records);
      break;
    case ResultKind::Number:
      result.number = SlotNumber(records);
      break;
    case ResultKind::String:
      result.text = SlotText(records);
      break;
  }
  return result;
}

CallResult Call(DtsconvEntryPoint entry, ResultKind kind, const char* text) {
  CallRecords records;
  const std::int32_t status = CallOn(records, entry, kind, text);
  return ResultOf(status, records, kind);
}

char* WriteAnyNumber(double number, char* first) {
  // The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308 does,
  // so the 32 suffice.
  return std::to_chars(first, first + kShownNumberSize, number).ptr;
}

std::string Show(const CallResult& result, ResultKind kind) {
  char shown[kShownNumberSize];
  switch (kind) {
    case ResultKind::Date:
      return {shown, WriteDate(result.date, shown)};
    case ResultKind::Number:
      return {shown, WriteNumber(result.number, shown)};
    case ResultKind::String:
      return result.text;
  }
  return {};
}

}  // namespace host
