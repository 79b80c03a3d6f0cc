// library_check.cpp -- the checks of --check, each on the exports by name.
//
// The checks reach every export by its name, not through the catalogue, so
// that a broken catalogue fails its own check only. Each check runs in a
// worker of its own (worker_process.h), which the tool judges by its result
// line, by how it ended and by the time it took. In the worker every call
// goes through CallProbed, which survives a broken calling convention; a
// fault ends the worker with the fault handler's message (fault_guard.h),
// which the tool reads as the check's failure.
#include "library_check.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_probe.h"
#include "catalogue_reader.h"
#include "dtsconv.h"
#include "entry_points.h"
#include "escaped_text.h"
#include "expected_catalogue.h"
#include "export_list.h"
#include "fault_guard.h"
#include "guarded_page.h"
#include "host_call.h"
#include "module_notifications.h"
#include "process_counts.h"
#include "record_discipline.h"
#include "reference_check.h"
#include "system_text.h"
#include "thread_state.h"
#include "tool_options.h"
#include "worked_rows.h"
#include "worker_channel.h"
#include "worker_process.h"

namespace dtshost {

using host::BrokenRules;
using host::CallProbed;
using host::CallRecords;
using host::DefaultLibraryPath;
using host::DescribedTable;
using host::EntryPoint;
using host::Escaped;
using host::ExpectedFunction;
using host::FencedEntryCall;
using host::FullLibraryPath;
using host::GuardedPage;
using host::InterfaceVersionText;
using host::kEntryPoints;
using host::kExpectedCatalogue;
using host::kKnownExports;
using host::kNoErrorText;
using host::KnownExport;
using host::kRegisterRules;
using host::kStackRules;
using host::kWorkedRows;
using host::LayOut;
using host::LibraryFileName;
using host::LoadedLibrary;
using host::ProbedCall;
using host::ReadU32;
using host::RecordDisciplineBreak;
using host::ResultKind;
using host::RunningExport;
using host::RunningOnText;
using host::SlotDate;
using host::SlotNumber;
using host::SlotText;
using host::WorkedRow;
using host::WriteAddress;
using host::WriteStandardError;

namespace {

struct Checker {
  const LoadedLibrary& library;
  std::size_t threads_before = 0;   // the worker's threads before it loaded the library
  ThreadState state_before;         // the state of the thread that loaded it, before
  const char* announced = nullptr;  // the export that the tool was last told of
  std::string not_run;              // why the check cannot run; empty when it can
  const char* text = nullptr;       // the text of the entry point's call that runs
  // The first call that left the stack off, and the first that broke a
  // rule of the registers or the floating-point state: the export and
  // what it broke.
  std::string unbalanced;
  std::string broke_registers;
  std::string failure;         // why the running check failed; empty when it passed
  std::uint32_t misalign = 0;  // ESP at 16n - misalign at each call

  // The first failure of a check is the one reported.
  void Fail(const std::string& why) {
    if (failure.empty()) failure = why;
  }

  const void* Export(const char* name) const { return library.Find(name); }

  // A check that needs an export that the library lacks cannot run: it
  // says so and why, and calls nothing more.
  void NotRun(const char* name) {
    if (!not_run.empty()) return;
    const unsigned ordinal = OrdinalOf(name);
    not_run = std::string("not run: the library does not export ") + name +
              (ordinal != 0 && library.FindOrdinal(ordinal) != nullptr
                   ? " by name, only by ordinal " + std::to_string(ordinal)
                   : "");
  }

  static unsigned OrdinalOf(const char* name) {
    for (const KnownExport& known : kKnownExports) {
      if (std::strcmp(known.name, name) == 0) return known.ordinal;
    }
    return 0;
  }

  std::uint32_t Call(const char* name, unsigned words, std::uint32_t first = 0,
                     std::uint32_t second = 0) {
    const void* function = Export(name);
    if (function == nullptr || !not_run.empty()) {
      NotRun(name);
      return 0;
    }
    const std::uint32_t arguments[] = {first, second};
    if (announced != name) {
      // The tool learns which export runs before it runs: if the worker
      // dies in it, the tool names it.
      SendFrame(kFrameRunning, name);
      announced = name;
    }
    RunningExport(name);
    RunningOnText(text);
    const ProbedCall result = CallProbed(function, arguments, words, misalign);
    RunningOnText(nullptr);
    RunningExport(nullptr);
    if ((result.broken & kStackRules) != 0 && unbalanced.empty()) {
      unbalanced = name + (" " + BrokenRules(result, kStackRules)) + Alignment();
    }
    if ((result.broken & kRegisterRules) != 0 && broke_registers.empty()) {
      broke_registers = name + (" " + BrokenRules(result, kRegisterRules));
      if (text != nullptr) broke_registers += " on \"" + Escaped(text) + '"';
      broke_registers += Alignment();
    }
    return result.result;
  }

  // Calls an entry point on the host's records; a message names the text.
  std::int32_t CallEntry(const char* name, void* block) {
    const auto* entry =
        reinterpret_cast<const void*>(ReadU32(block, DTSCONV_CALLBLOCK_FIRST_PARAMETER));
    text = entry == nullptr
               ? nullptr
               : reinterpret_cast<const char*>(ReadU32(entry, DTSCONV_PARAMENTRY_TEXT));
    const auto status = static_cast<std::int32_t>(Call(name, 1, Address(block)));
    text = nullptr;
    return status;
  }

  // The stack alignment of a call, for a message, when it is not 16 bytes.
  std::string Alignment() const {
    return misalign == 0 ? std::string()
                         : " with ESP at 16n-" + std::to_string(misalign) + " at the call";
  }

  static std::uint32_t Address(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
  }
};

using CheckBody = void (*)(Checker&);

void CheckExports(Checker& c) {
  std::string missing;
  std::string by_ordinal;
  for (const KnownExport& known : kKnownExports) {
    if (c.Export(known.name) != nullptr) continue;
    std::string& list = c.library.FindOrdinal(known.ordinal) != nullptr ? by_ordinal : missing;
    list += (list.empty() ? "" : ", ") + std::string(known.name);
  }
  if (!missing.empty()) c.Fail("missing: " + missing);
  if (!by_ordinal.empty()) c.Fail("by ordinal only: " + by_ordinal);
#if defined(_WIN32)
  std::string misnumbered;
  for (const KnownExport& known : kKnownExports) {
    const void* address = c.Export(known.name);
    if (address != nullptr && c.library.FindOrdinal(known.ordinal) != address) {
      misnumbered += std::string(misnumbered.empty() ? "" : ", ") + known.name + " is not @" +
                     std::to_string(known.ordinal);
    }
  }
  if (!misnumbered.empty()) c.Fail("ordinals: " + misnumbered);
#endif
}

// Start-up, a job with a call in it, shut-down: each lifecycle call returns
// what it should and changes no result, even after UFTerminate.
void CheckLifecycle(Checker& c) {
  const auto seconds = [&c] {
    CallRecords records;
    LayOut(records, kWorkedRows[0].text, ResultKind::Number);
    const std::int32_t status = c.CallEntry("DTSToS", records.block);
    return status == DTSCONV_NO_ERROR ? SlotNumber(records) : -1.0;
  };
  if (c.Call("UFInitialize", 0) != 0) c.Fail("UFInitialize does not return 0");
  c.Call("UFStartJob", 1, 7);
  const double in_job = seconds();
  c.Call("UFEndJob", 1, 7);
  if (c.Call("UFTerminate", 0) != 0) c.Fail("UFTerminate does not return 0");
  const double after = seconds();
  if (in_job != kWorkedRows[0].seconds || after != in_job) {
    c.Fail("DTSToS gives " + std::to_string(in_job) + " in a job and " + std::to_string(after) +
           " after UFTerminate");
  }
}

void CheckVersion(Checker& c) {
  const auto version = static_cast<std::uint16_t>(c.Call("UFGetVersion", 0));
  if (version != DTSCONV_INTERFACE_VERSION) {
    c.Fail("UFGetVersion gives " + InterfaceVersionText(version) + ", not " +
           InterfaceVersionText(DTSCONV_INTERFACE_VERSION));
  }
}

constexpr std::size_t kFunctions = std::size(kExpectedCatalogue);

const unsigned char* Table(Checker& c, const char* getter) {
  const auto* descriptor = reinterpret_cast<const unsigned char*>(c.Call(getter, 0));
  if (descriptor == nullptr) {
    c.Fail(std::string(getter) + " gives no descriptor");
    return nullptr;
  }
  RunningExport(getter);  // what the tool reads now came from it
  const auto* table = static_cast<const unsigned char*>(DescribedTable(descriptor));
  if (table == nullptr) c.Fail(std::string(getter) + ": the descriptor is not 6 bytes");
  return table;
}

// The list that `getter` describes: `field` of each expected function, then a 0 address.
void CheckTextList(Checker& c, const char* getter, const char* ExpectedFunction::*field) {
  const unsigned char* list = Table(c, getter);
  if (list == nullptr) return;
  for (std::size_t i = 0; i <= kFunctions; ++i) {
    const auto* text = reinterpret_cast<const char*>(ReadU32(list, 4 * i));
    const char* expected = i == kFunctions ? nullptr : kExpectedCatalogue[i].*field;
    if (expected == nullptr ? text != nullptr
                            : text == nullptr || std::strcmp(text, expected) != 0) {
      c.Fail(std::string(getter) + ": entry " + std::to_string(i + 1) + " is " +
             (text == nullptr ? "missing" : "\"" + std::string(text) + "\""));
      return;
    }
  }
  RunningExport(nullptr);
}

void CheckCatalogue(Checker& c) {
  const unsigned char* definitions = Table(c, "UFGetFunctionDefStrings");
  if (definitions == nullptr) return;
  for (std::size_t i = 0; i <= kFunctions; ++i) {
    const unsigned char* definition = definitions + i * DTSCONV_DEFINITION_BYTES;
    const auto* signature =
        reinterpret_cast<const char*>(ReadU32(definition, DTSCONV_DEFINITION_SIGNATURE));
    const auto* entry =
        reinterpret_cast<const void*>(ReadU32(definition, DTSCONV_DEFINITION_ENTRY_POINT));
    const std::uint32_t reserved = ReadU32(definition, DTSCONV_DEFINITION_RESERVED);
    const std::string where = "definition " + std::to_string(i + 1);
    if (i == kFunctions) {
      if (signature != nullptr || entry != nullptr || reserved != 0) {
        c.Fail("the definitions are not closed by three 0 words after " + std::to_string(i));
      }
      break;
    }
    const ExpectedFunction& expected = kExpectedCatalogue[i];
    if (signature == nullptr || std::strcmp(signature, expected.signature) != 0) {
      c.Fail(where + ": the signature is not \"" + expected.signature + "\"");
    } else if (entry == nullptr || entry != c.Export(expected.entry_point)) {
      c.Fail(where + ": the entry point is not the export " + expected.entry_point);
    } else if (reserved != 0) {
      c.Fail(where + ": the reserved word is not 0");
    }
  }
  RunningExport(nullptr);
  CheckTextList(c, "UFGetFunctionTemplates", &ExpectedFunction::template_text);
  CheckTextList(c, "UFGetFunctionExamples", &ExpectedFunction::example);
}

// Each worked row through each function.
void CheckKnownAnswers(Checker& c) {
  for (const WorkedRow& row : kWorkedRows) {
    CallRecords date;
    CallRecords time;
    CallRecords seconds;
    LayOut(date, row.text, ResultKind::Date);
    LayOut(time, row.text, ResultKind::String);
    LayOut(seconds, row.text, ResultKind::Number);
    const std::string quoted = std::string(1, '"').append(row.text).append(1, '"');
    if (c.CallEntry("DTSToD", date.block) != DTSCONV_NO_ERROR || SlotDate(date) != row.date) {
      c.Fail("DTSToD " + quoted + " gives " + std::to_string(SlotDate(date)) + ", not " +
             std::to_string(row.date));
    }
    if (c.CallEntry("DTSToTS", time.block) != DTSCONV_NO_ERROR ||
        SlotText(time) != row.time_string) {
      c.Fail("DTSToTS " + quoted + " gives \"" + std::string(SlotText(time)) + "\"");
    }
    if (c.CallEntry("DTSToS", seconds.block) != DTSCONV_NO_ERROR ||
        SlotNumber(seconds) != row.seconds) {
      c.Fail("DTSToS " + quoted + " gives " + std::to_string(SlotNumber(seconds)));
    }
  }
}

void CheckRecordDiscipline(Checker& c) {
  // A time part of 300 characters comes back cut to 254 and a NUL.
  std::string long_text = "2000/01/01 ";
  long_text.append(300, '7');
  for (const char* text : {kWorkedRows[0].text, long_text.c_str()}) {
    for (const EntryPoint& entry : kEntryPoints) {
      struct Call {
        Checker* checker;
        const char* name;
      } call{&c, entry.name};
      const FencedEntryCall through_checker = [](void* context, unsigned char* block) {
        auto* call = static_cast<Call*>(context);
        return call->checker->CallEntry(call->name, block);
      };
      const std::string broken =
          RecordDisciplineBreak(entry.name, entry.kind, text, through_checker, &call);
      if (!broken.empty()) c.Fail(broken);
    }
  }
}

// Canary bytes in the records of a call that must write none of them.
constexpr unsigned char kCanary = 0xA5;

void CheckMissingParameters(Checker& c) {
  for (const EntryPoint& call : kEntryPoints) {
    for (const bool no_entry : {true, false}) {
      CallRecords records;
      std::memset(records.block, kCanary, sizeof records.block);
      std::memset(records.buffer, kCanary, sizeof records.buffer);
      WriteAddress(records.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER,
                   no_entry ? nullptr : records.entry);
      WriteAddress(records.entry, DTSCONV_PARAMENTRY_TEXT, nullptr);
      WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, records.buffer);
      unsigned char before[sizeof records.block];
      std::memcpy(before, records.block, sizeof before);
      const std::int32_t status = c.CallEntry(call.name, records.block);
      const std::string which = no_entry ? "no ParamEntry" : "no text";
      if (status != DTSCONV_PARAMETER_MISSING) {
        c.Fail(std::string(call.name) + " with " + which + " gives status " +
               std::to_string(status));
      } else if (std::memcmp(before, records.block, sizeof before) != 0 ||
                 static_cast<unsigned char>(records.buffer[0]) != kCanary) {
        c.Fail(std::string(call.name) + " with " + which + " changes the slot or the buffer");
      }
    }
  }
}

// UFErrorRecovery's text for `number`, with the address that it gave.
std::string ErrorText(Checker& c, std::uint16_t number, const char** address = nullptr) {
  unsigned char block[DTSCONV_ERRORBLOCK_MIN_SIZE] = {};
  std::memcpy(block + DTSCONV_ERRORBLOCK_ERROR_NUMBER, &number, sizeof number);
  const auto* message =
      reinterpret_cast<const char*>(c.Call("UFErrorRecovery", 2, Checker::Address(block), 0));
  if (address != nullptr) *address = message;
  RunningExport("UFErrorRecovery");  // its text is read now
  std::string copy = message == nullptr ? std::string() : message;
  RunningExport(nullptr);
  return copy;
}

constexpr std::uint16_t kUnknownError = 999;

void CheckErrorTexts(Checker& c) {
  const std::string none = ErrorText(c, DTSCONV_NO_ERROR);
  const std::string missing = ErrorText(c, DTSCONV_PARAMETER_MISSING);
  const std::string unknown = ErrorText(c, kUnknownError);
  if (none != kNoErrorText) {
    c.Fail("the text for NoError is \"" + none + "\", not \"" + kNoErrorText + "\"");
  }
  if (missing.empty() || missing == none || missing == unknown) {
    c.Fail("ParameterMissing has no text of its own");
  }
  if (unknown.empty()) c.Fail("error 999 has no text");
}

// One text of the catalogue or of the error recovery as a host keeps it:
// where it came from, the address it was given at, and its bytes.
struct KeptText {
  std::string where;
  const char* address;
  std::string bytes;
};

// The texts of a table that `getter` describes: `words` 32-bit words an
// entry, the text's address at offset 0 of each, and, with `entry_point`,
// an export's address at offset 4, kept as its digits. As many entries as
// the catalogue should have, with its closing one: the catalogue check
// judges the shape, this one what stays.
void KeepTable(Checker& c, const char* getter, std::size_t entry_bytes, bool entry_point,
               std::vector<KeptText>* kept) {
  const unsigned char* table = Table(c, getter);
  if (table == nullptr) return;
  for (std::size_t i = 0; i <= kFunctions; ++i) {
    const unsigned char* entry = table + i * entry_bytes;
    const auto* text = reinterpret_cast<const char*>(ReadU32(entry, 0));
    const std::string where = std::string(getter) + " entry " + std::to_string(i + 1);
    kept->push_back({where, text, text == nullptr ? std::string() : std::string(text)});
    if (entry_point) {
      kept->push_back({where + "'s entry point", nullptr,
                       std::to_string(ReadU32(entry, DTSCONV_DEFINITION_ENTRY_POINT))});
    }
  }
  RunningExport(nullptr);
}

// Every text that the catalogue's tables and the error recovery give now.
std::vector<KeptText> CatalogueTexts(Checker& c) {
  std::vector<KeptText> kept;
  KeepTable(c, "UFGetFunctionDefStrings", DTSCONV_DEFINITION_BYTES, true, &kept);
  KeepTable(c, "UFGetFunctionTemplates", 4, false, &kept);
  KeepTable(c, "UFGetFunctionExamples", 4, false, &kept);
  for (const std::uint16_t number :
       {std::uint16_t{DTSCONV_NO_ERROR}, std::uint16_t{DTSCONV_PARAMETER_MISSING}, kUnknownError}) {
    const char* address = nullptr;
    std::string text = ErrorText(c, number, &address);
    kept.push_back({"the text of error " + std::to_string(number), address, std::move(text)});
  }
  return kept;
}

// A host reads the catalogue once, at start-up, and keeps what it read,
// or reads it again later: either way the bytes must be those of the first
// reading, after any number of calls. So the texts are read again, at the
// addresses first given and through the getters, after more and more calls
// of each entry point.
void CheckCatalogueStability(Checker& c) {
  const std::vector<KeptText> first = CatalogueTexts(c);
  if (!c.failure.empty() || !c.not_run.empty()) return;
  std::size_t calls = 0;
  for (const std::size_t more : {1, 1, 1, 10, 100, 1000}) {
    // One entry point's calls after another's: the tool is told of each
    // change of export, and a message to it per call would cost more than
    // the calls (under wine, much more).
    for (const EntryPoint& call : kEntryPoints) {
      for (std::size_t i = 0; i < more; ++i) {
        for (const WorkedRow& row : kWorkedRows) {
          CallRecords records;
          LayOut(records, row.text, call.kind);
          c.CallEntry(call.name, records.block);
        }
      }
    }
    calls += more * std::size(kWorkedRows);
    const std::string after = " after " + std::to_string(calls) + " calls of each entry point";
    RunningExport("the catalogue");  // what the tool reads now came from it
    for (const KeptText& text : first) {
      if (text.address != nullptr && text.bytes != text.address) {
        c.Fail(text.where + " changed where it stands" + after + ": \"" + text.address +
               "\", first \"" + text.bytes + "\"");
      }
    }
    RunningExport(nullptr);
    const std::vector<KeptText> again = CatalogueTexts(c);
    for (std::size_t i = 0; i < first.size() && i < again.size(); ++i) {
      if (again[i].bytes != first[i].bytes) {
        c.Fail(first[i].where + " is \"" + again[i].bytes + "\"" + after + ", first \"" +
               first[i].bytes + "\"");
      }
    }
    if (!c.failure.empty() || !c.not_run.empty()) return;
  }
}

// Every export once, on top of the calls that the check made before.
void CallEveryExport(Checker& c) {
  CallRecords records;
  for (const EntryPoint& call : kEntryPoints) {
    LayOut(records, kWorkedRows[0].text, ResultKind::String);
    c.CallEntry(call.name, records.block);
  }
  unsigned char error_block[DTSCONV_ERRORBLOCK_MIN_SIZE] = {};
  c.Call("UFErrorRecovery", 2, Checker::Address(error_block), 0);
  for (const char* name : {"UFInitialize", "UFGetVersion", "UFGetFunctionDefStrings",
                           "UFGetFunctionTemplates", "UFGetFunctionExamples", "UFTerminate"}) {
    c.Call(name, 0);
  }
  c.Call("UFStartJob", 1, 1);
  c.Call("UFEndJob", 1, 1);
}

// Every export at each stack alignment that a host may use: ESP at 16n,
// 16n-4, 16n-8 and 16n-12 at the call, since the host guide promises that
// 4 bytes are enough.
void CallEveryExportAtEachAlignment(Checker& c) {
  for (const std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
    c.misalign = misalign;
    CallEveryExport(c);
  }
  c.misalign = 0;
}

void CheckStack(Checker& c) {
  CallEveryExportAtEachAlignment(c);
  if (!c.unbalanced.empty()) c.Fail(c.unbalanced);
}

void CheckRegisters(Checker& c) {
  CallEveryExportAtEachAlignment(c);
  if (!c.broke_registers.empty()) c.Fail(c.broke_registers);
}

// A library must start no thread: the host calls it from its own. A count
// that the system does not give (0: a process has at least the thread that
// asks) is no measurement, and the check cannot pass on it.
void CheckThreads(Checker& c) {
  CallEveryExport(c);
  const std::size_t now = ThreadCount();
  if (c.threads_before == 0 || now == 0) {
    c.Fail("cannot count the threads of the process: the system does not say");
  } else if (now > c.threads_before) {
    c.Fail("the library started a thread: the process has " + std::to_string(now) +
           " threads, and had " + std::to_string(c.threads_before) + " before it loaded it");
  }
}

// Calls of each entry point, measured from before the first, so that what
// the first calls keep counts as much as what the last do; the memory of the
// process may grow by less than the bound over all of them.
constexpr int kMemoryCalls = 100000;
constexpr std::size_t kMemoryBound = 512 * 1024;

void CheckMemory(Checker& c) {
  const void* entries[std::size(kEntryPoints)];
  for (std::size_t i = 0; i < std::size(kEntryPoints); ++i) {
    entries[i] = c.Export(kEntryPoints[i].name);
    if (entries[i] == nullptr) return c.NotRun(kEntryPoints[i].name);
  }
  CallRecords records;
  const std::uint32_t block = Checker::Address(records.block);
  const std::size_t before = PrivateMemoryBytes();
  for (std::size_t e = 0; e < std::size(kEntryPoints); ++e) {
    const EntryPoint& call = kEntryPoints[e];
    SendFrame(kFrameRunning, call.name);
    // Through the probe, but not judged: the registers and stack checks
    // judge the calls, and the words of a broken rule would be memory of
    // the tool's own, kept between the measurements.
    RunningExport(call.name);
    for (int i = 0; i < kMemoryCalls; ++i) {
      LayOut(records, kWorkedRows[i % std::size(kWorkedRows)].text, call.kind);
      CallProbed(entries[e], &block, 1);
    }
    RunningExport(nullptr);
  }
  const std::size_t after = PrivateMemoryBytes();
  // A process always has memory of its own: 0 is a size that the system did not give.
  if (before == 0 || after == 0) {
    c.Fail("cannot measure the memory of the process: the system does not say");
  } else if (after > before + kMemoryBound) {
    c.Fail("the process grew by " + std::to_string((after - before) / 1024) + " KiB over " +
           std::to_string(kMemoryCalls) + " calls of each function");
  }
}

// The worked rows again, each ending at the last byte of a read-only page
// that a no-access page follows, as a host may give its text: no fault,
// and the results that the same text gives in ordinary memory (whether
// those are right is the known answers' check).
void CheckPageEnd(Checker& c) {
  GuardedPage pages;
  if (!pages.ok()) {
    c.Fail("cannot set up a no-access page");
    return;
  }
  for (const WorkedRow& row : kWorkedRows) {
    pages.SetReadOnly(false);
    const char* placed = pages.PlaceText(row.text);
    pages.SetReadOnly(true);
    for (const auto& [name, kind] : kEntryPoints) {
      CallRecords here;
      CallRecords there;
      LayOut(here, row.text, kind);
      LayOut(there, placed, kind);
      const std::int32_t status_here = c.CallEntry(name, here.block);
      const std::int32_t status_there = c.CallEntry(name, there.block);
      // The String slot holds the buffer's address: compare the buffers.
      const bool same = status_here == status_there &&
                        (kind == ResultKind::String
                             ? SlotText(here) == SlotText(there)
                             : std::memcmp(here.block + DTSCONV_CALLBLOCK_RETURN_SLOT,
                                           there.block + DTSCONV_CALLBLOCK_RETURN_SLOT, 8) == 0);
      if (!same) {
        c.Fail(std::string(name) + " gives another result for \"" + row.text +
               "\" at the end of a page");
      }
    }
  }
}

// What a library runs as it loads and as threads start and end must keep
// the thread's state as a call must: the x87 control word and MXCSR that a
// thread starts with (0x027F and 0x1F80 on Windows) hold for every
// calculation of the host's. Loading is judged on the thread that loaded
// the library, whose state the threads that it starts later inherit on
// Linux, where a shared object has no notification of threads. On Windows
// the loader calls the entry point and each TLS callback on every thread
// that starts and ends, and puts the state back after them under wine: so
// each is called here, directly through the probe, with each thread reason.
void CheckNotifications(Checker& c) {
  const std::uint32_t at_load = BrokenStateRules(c.state_before, ReadThreadState());
  if (at_load != 0) c.Fail("loading the library " + BrokenRules(ProbedCall{0, 0, at_load}));
#if defined(_WIN32)
  std::vector<ModuleNotification> notifications;
  std::string error;
  if (!ModuleNotifications(c.library.image(), &notifications, &error)) {
    c.Fail("cannot read the library's PE headers: " + error);
    return;
  }
  for (const ModuleNotification& notification : notifications) {
    for (const ThreadReason& reason : kThreadReasons) {
      const std::string who = notification.name + " at " + reason.name;
      // The tool learns what runs before it runs, as for an export.
      SendFrame(kFrameRunning, who);
      c.announced = nullptr;
      const std::uint32_t arguments[] = {Checker::Address(c.library.image()), reason.value, 0};
      RunningExport(who.c_str());
      const ProbedCall result = CallProbed(notification.function, arguments, 3);
      RunningExport(nullptr);
      if (result.broken != 0) c.Fail(who + " " + BrokenRules(result));
    }
  }
#endif
}

struct Check {
  const char* name;
  const char* what;
  CheckBody body;
};

constexpr Check kChecks[] = {
#if defined(_WIN32)
    {"exports", "the twelve exports by name and by ordinal", CheckExports},
#else
    // A shared object has no ordinals.
    {"exports", "the twelve exports by name", CheckExports},
#endif
    {"lifecycle", "start-up, a job, shut-down, in a host's order", CheckLifecycle},
    {"interface version", "UFGetVersion gives 1.0", CheckVersion},
    {"catalogue", "definitions, templates, examples, entry points exported", CheckCatalogue},
    {"known answers", "each function on the worked rows", CheckKnownAnswers},
    {"record discipline", "nothing written outside the slot; the time part cut at 254",
     CheckRecordDiscipline},
    {"missing parameters", "ParameterMissing without a ParamEntry or a text",
     CheckMissingParameters},
    {"error texts", "a text for each status", CheckErrorTexts},
    {"catalogue stability", "the catalogue and the error texts kept over calls of the entry points",
     CheckCatalogueStability},
    {"stack", "every export removes its own arguments (stdcall)", CheckStack},
    {"registers", "EBX, ESI, EDI, EBP, the direction flag, x87 and MXCSR kept by every export",
     CheckRegisters},
    {"page end", "a text that ends at the end of a readable page", CheckPageEnd},
    {"reference", "each function on every date and generated texts, as the conversions give it",
     [](Checker& c) { c.Fail(ReferenceCheckFailure(c.library, &OwnWatch()->reference_text)); }},
    {"threads", "the library starts no thread", CheckThreads},
    {"memory", "no memory kept over 100000 calls of each function", CheckMemory},
#if defined(_WIN32)
    {"notifications",
     "loading, the entry point and each TLS callback at thread attach and detach keep EBX, ESI, "
     "EDI, EBP, the direction flag, x87 and MXCSR",
     CheckNotifications},
#else
    {"notifications", "loading keeps the direction flag, x87 and MXCSR of the thread",
     CheckNotifications},
#endif
};

// What a worker said: its library's path, the export it last named, its
// result, what it raised and the tool's own last message in it.
struct WorkerReport {
  std::string path;
  std::string running;
  std::string result;
  std::string raised;
  std::string message;
  std::vector<std::string> messages;  // the tool's own, each a line
  bool loaded = false;
  bool has_result = false;
};

void TakeFrame(void* context, char kind, std::string_view payload) {
  auto* report = static_cast<WorkerReport*>(context);
  const std::string text(payload);
  switch (kind) {
    case kFrameLoaded:
      report->path = text;
      report->loaded = true;
      break;
    case kFrameRunning:
      report->running = text;
      break;
    case kFrameResult:
      report->result = text;
      report->has_result = true;
      break;
    case kFrameRaised:
      report->raised = text;
      break;
    case kFrameMessage:
    case kFrameFault:
      report->messages.push_back(text);
      if (text.rfind("dtshost: ", 0) == 0) report->message = text.substr(9);
      break;
    default:
      break;
  }
}

// Why a worker that gave no passing result ended: in words that name what ran.
std::string HowItEnded(const WorkerEnd& end, const WorkerReport& report, unsigned seconds) {
  // The reference check's call names its text, made again from its number.
  const std::string who = (!report.loaded               ? std::string("loading the library")
                           : !end.running.empty()       ? end.running
                           : end.step == kStepUnloading ? std::string("unloading the library")
                           : report.running.empty()     ? std::string("the check")
                                                        : report.running) +
                          EndedOnText(end);
  const std::string raised = !report.raised.empty()                ? report.raised
                             : TerminateCalled(end.library_output) ? "a C++ exception"
                                                                   : "";
  if (end.how == WorkerEnd::How::kOverran) {
    return "the check did not end within " + std::to_string(seconds * kWholeRunLimits) + " s";
  }
  return DescribeEnd(end, who, raised, report.message, seconds);
}

}  // namespace

std::string MissingExports(const LoadedLibrary& library) {
  std::string missing;
  for (const KnownExport& known : kKnownExports) {
    if (library.Find(known.name) == nullptr)
      missing += (missing.empty() ? "" : ", ") + std::string(known.name);
  }
  return missing;
}

std::size_t CheckCount() {
  return std::size(kChecks);
}

std::string RunCheckInWorker(const LoadedLibrary& library, std::size_t index,
                             std::size_t threads_before, const ThreadState& state_before) {
  Checker checker{library, threads_before, state_before, nullptr, {}, nullptr, {}, {}, {}};
  kChecks[index].body(checker);
  if (!checker.not_run.empty()) checker.failure = checker.not_run;
  return checker.failure.empty() ? "pass" : "FAIL " + checker.failure;
}

int RunCheckWorker(const std::vector<std::string>& arguments, std::size_t threads_before) {
  const std::size_t index =
      arguments.empty() ? CheckCount() : std::strtoul(arguments[0].c_str(), nullptr, 10);
  const bool names_dll = arguments.size() == 3 && arguments[1] == "--dll";
  if (index >= CheckCount() || arguments.size() != (names_dll ? 3u : 1u)) {
    WriteStandardError("dtshost: the worker's arguments are for dtshost itself\n");
    return kExitUsage;
  }
  WorkerWatch* const watch = OwnWatch();
  std::string result;
  {
    // The loading thread's state before the library loads, for the
    // notifications check.
    const ThreadState state_before = ReadThreadState();
    SayStep(watch, kStepLoading);
    const LoadedLibrary library(names_dll ? arguments[2] : DefaultLibraryPath());
    SayStep(watch, 0);
    if (!library.ok()) {
      WriteStandardError("dtshost: " + library.error() + "\n");
      if (!names_dll) {
        WriteStandardError(std::string("dtshost: put ") + LibraryFileName() +
                           " beside dtshost, or give the library's path with --dll PATH\n");
      }
      return kExitLibrary;
    }
    SendFrame(kFrameLoaded, library.path());
    result = RunCheckInWorker(library, index, threads_before, state_before);
    // The library is unloaded before the result goes: a library that ends
    // the process as it unloads fails the check.
    SayStep(watch, kStepUnloading);
  }
  SendFrame(kFrameResult, result);
  return kExitOk;
}

int CheckLibrary(const std::string& dll, unsigned seconds, OutputStream* out) {
  std::size_t failed = 0;
  for (std::size_t i = 0; i < std::size(kChecks); ++i) {
    const Check& check = kChecks[i];
    WorkerReport report;
    WorkerJob job;
    job.arguments = {kCheckCommand, std::to_string(i)};
    if (!dll.empty()) job.arguments.insert(job.arguments.end(), {"--dll", dll});
    job.seconds = seconds;
    job.whole_run_seconds = seconds * kWholeRunLimits;
    job.on_frame = TakeFrame;
    job.context = &report;
    const WorkerEnd end = RunWorkerProcess(job);
    if (end.how == WorkerEnd::How::kStopped) return kExitCheckFailed;
    if (i == 0) {
      if (!report.loaded && end.closed && end.closing_status == kExitLibrary) {
        // The library cannot be loaded: the worker's own messages say why.
        for (const std::string& line : report.messages) WriteStandardError(line + "\n");
        PassOnLibraryOutput(end);
        return kExitLibrary;
      }
      // The library's full path, as the worker would have named it, even
      // when loading it never ended.
      out->WriteLines((report.loaded ? report.path
                       : dll.empty() ? DefaultLibraryPath()
                                     : FullLibraryPath(dll)) +
                      "\n");
    }
    // A pass counts only with the worker's own closing report, sent after
    // it unloaded the library, and an end as that report says.
    const bool ended_well = EndedAsClosed(end) && end.closing_status == kExitOk;
    const bool passed = report.has_result && report.result == "pass" && ended_well;
    const std::string why = report.has_result && report.result != "pass"
                                ? report.result.substr(report.result.find(' ') + 1)
                                : HowItEnded(end, report, seconds);
    failed += !passed;
    out->WriteLines(std::string(passed ? "pass  " : "FAIL  ") + check.name + ": " +
                    (passed ? check.what : why) + "\n");
    out->Flush();
    PassOnLibraryOutput(end);
  }
  const std::size_t total = std::size(kChecks);
  out->WriteLines(failed == 0 ? "all " + std::to_string(total) + " checks passed\n"
                              : std::to_string(failed) + " of " + std::to_string(total) +
                                    " checks failed\n");
  out->Flush();
  return failed == 0 ? kExitOk : kExitCheckFailed;
}

}  // namespace dtshost
