// reference_check.cpp -- the loaded library against the tool's own conversions.
#include "reference_check.h"

#include <cstdint>

#include "call_probe.h"
#include "escaped_text.h"
#include "fault_guard.h"

namespace dtshost {

using host::BrokenRules;
using host::CallProbed;
using host::CallRecords;
using host::CallResult;
using host::Escaped;
using host::LoadedLibrary;
using host::ProbedCall;
using host::ReadU32;
using host::ResultKind;
using host::RunningExport;
using host::RunningOnText;
using host::Show;

namespace {

const char* ExportName(ResultKind kind) {
  switch (kind) {
    case ResultKind::Date:
      return "DTSToD";
    case ResultKind::String:
      return "DTSToTS";
    case ResultKind::Number:
      return "DTSToS";
  }
  return "";
}

std::size_t IndexOf(ResultKind kind) {
  return kind == ResultKind::Date ? 0 : kind == ResultKind::String ? 1 : 2;
}

// Through the probe, which puts back what a call broke, and whose verdict
// goes with the records, for the comparison to judge.
std::int32_t CallLibrary(void* context, ResultKind kind, CallRecords& records) {
  auto* entries = static_cast<LibraryEntries*>(context);
  const auto block = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(records.block));
  if (entries->each_alignment) entries->misalign = (entries->misalign + 4) & 12;
  RunningExport(entries->running[IndexOf(kind)]);
  RunningOnText(reinterpret_cast<const char*>(
      static_cast<std::uintptr_t>(ReadU32(records.entry, DTSCONV_PARAMENTRY_TEXT))));
  const ProbedCall call = CallProbed(entries->entry[IndexOf(kind)], &block, 1, entries->misalign);
  RunningOnText(nullptr);
  RunningExport(nullptr);
  records.broken = call.broken;
  records.imbalance = call.imbalance;
  return static_cast<std::int32_t>(call.result);
}

std::string Shown(const CallResult& result, ResultKind kind) {
  std::string shown = result.status != DTSCONV_NO_ERROR ? "status " + std::to_string(result.status)
                      : kind == ResultKind::String      ? "\"" + Escaped(Show(result, kind)) + "\""
                                                        : Show(result, kind);
  if (result.broken != 0) {
    ProbedCall call;
    call.broken = result.broken;
    call.imbalance = result.imbalance;
    shown += " and breaks the calling convention (" + BrokenRules(call) + ")";
  }
  return shown;
}

}  // namespace

bool FindEntries(const LoadedLibrary& library, LibraryEntries* entries, std::string* missing) {
  missing->clear();
  for (const ResultKind kind : {ResultKind::Date, ResultKind::String, ResultKind::Number}) {
    entries->entry[IndexOf(kind)] = library.Find(ExportName(kind));
    if (entries->entry[IndexOf(kind)] == nullptr) {
      *missing += (missing->empty() ? "" : ", ") + std::string(ExportName(kind));
    }
  }
  return missing->empty();
}

ResultSource LibrarySource(LibraryEntries* entries) {
  return {CallLibrary, entries};
}

std::string DescribeDifference(const Difference& difference, const std::string& second_name) {
  std::string line = std::string(ExportName(difference.kind)) + " \"" + Escaped(difference.text) +
                     "\"" + (difference.placement.empty() ? "" : " " + difference.placement) +
                     " gives " + Shown(difference.first, difference.kind) + ", " + second_name +
                     " " + Shown(difference.second, difference.kind);
  if (!difference.first_strays.empty()) line += "; the library " + difference.first_strays;
  if (!difference.second_strays.empty()) {
    line += "; " + second_name + " " + difference.second_strays;
  }
  return line;
}

std::string ReferenceCheckFailure(const LoadedLibrary& library, volatile std::uint32_t* at_text) {
  LibraryEntries entries;
  std::string missing;
  if (!FindEntries(library, &entries, &missing)) return "not run: the library lacks " + missing;
  entries.each_alignment = true;
  const ResultSource source = LibrarySource(&entries);
  const std::vector<Difference> differences =
      DifferencesOnReferenceSet(source, ConversionsReference(), 1, at_text);
  return differences.empty() ? std::string()
                             : DescribeDifference(differences.front(), "the reference");
}

std::string ReferenceTextNamed(std::uint32_t at_text) {
  std::string text;
  std::string placement;
  if (at_text == 0 || !ReferenceSetText(at_text - 1, &text, &placement)) return {};
  return '"' + Escaped(text) + '"' + (placement.empty() ? "" : " " + placement);
}

}  // namespace dtshost
