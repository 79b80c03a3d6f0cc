// reference_check.cpp -- the loaded library against the tool's own conversions.
#include "reference_check.h"

#include <cstdint>

#include "call_probe.h"
#include "fault_guard.h"

namespace host {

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

std::int32_t CallLibrary(void* context, ResultKind kind, CallRecords& records) {
  const auto* entries = static_cast<const LibraryEntries*>(context);
  const auto block = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(records.block));
  RunningExport(entries->running[IndexOf(kind)]);
  // Through the probe, which puts back what a call broke: the registers
  // and stack checks say what that was, and the results here stay the
  // library's own.
  const ProbedCall call = CallProbed(entries->entry[IndexOf(kind)], &block, 1);
  RunningExport(nullptr);
  return static_cast<std::int32_t>(call.result);
}

// Bytes outside printable ASCII as \xNN, so that the line shows every byte
// of the text and upsets no terminal.
std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

std::string Shown(const CallResult& result, ResultKind kind) {
  if (result.status != DTSCONV_NO_ERROR) return "status " + std::to_string(result.status);
  const std::string shown = Show(result, kind);
  return kind == ResultKind::String ? "\"" + Escaped(shown) + "\"" : shown;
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

ResultSource LibrarySource(const LibraryEntries* entries) {
  // A source's context is a void*; CallLibrary only reads the entries.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
  return {CallLibrary, const_cast<LibraryEntries*>(entries)};
}

std::string DescribeDifference(const Difference& difference, const std::string& second_name) {
  return std::string(ExportName(difference.kind)) + " \"" + Escaped(difference.text) + "\"" +
         (difference.placement.empty() ? "" : " " + difference.placement) + " gives " +
         Shown(difference.first, difference.kind) + ", " + second_name + " " +
         Shown(difference.second, difference.kind);
}

std::string ReferenceCheckFailure(const LoadedLibrary& library) {
  LibraryEntries entries;
  std::string missing;
  if (!FindEntries(library, &entries, &missing)) return "not run: the library lacks " + missing;
  const ResultSource source = LibrarySource(&entries);
  const std::vector<Difference> differences =
      DifferencesOnReferenceSet(source, ConversionsReference(), 1);
  return differences.empty() ? std::string()
                             : DescribeDifference(differences.front(), "the reference");
}

}  // namespace host
