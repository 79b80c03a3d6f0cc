// broken_library.cpp -- a copy of the library with one fault, for dtshost --check.
//
// Built once for each fault that --check must find, each time with one of
// the macros below defined, and otherwise a whole library: the twelve
// exports, the catalogue, and the conversions' own results. So each copy
// fails the one check that looks for its fault and passes the others.
//   BROKEN_WRITES_PAST_SLOT  DTSToD writes one byte past its 4-byte slot
//   BROKEN_WRONG_ANSWER      DTSToD counts Julian dates one day late
//   BROKEN_STACK             DTSToS is cdecl: it leaves its argument on the stack
//   BROKEN_CATALOGUE         a signature's address in the catalogue is bad
//   BROKEN_MISSING_EXPORT    UFEndJob is not exported
//   BROKEN_BAD_CALLS         for a text that opens with '!', which no check
//                            but the reference gives, DTSToTS returns
//                            status 3 and DTSToD faults: for the tool's own
//                            report of each
//   BROKEN_LEAP_SLIP         DTSToD takes 2100 for a leap year: right on the
//                            worked rows, wrong on 2100-02-29
//   BROKEN_FAULTS_ON_TEXT    for a text that opens with '#', DTSToS, the
//                            last function of a row, faults: for the rows
//                            that the tool writes before the fault
//   BROKEN_ILLEGAL_INSTRUCTION  for a text that opens with '!', DTSToD
//                            executes ud2, an undefined instruction
//   BROKEN_DIVIDES_BY_ZERO   for a text that opens with '!', DTSToD divides
//                            an integer by zero: for the tool's name of each
//                            fault
#include <cstdint>
#include <cstring>

#include "date_conversion.h"
#include "time_conversions.h"
#if defined(BROKEN_STACK)
// The header's stdcall prototype goes under another name; this DTSToS is cdecl.
#define DTSToS DTSToSAsDeclared
#endif
#include "dtsconv.h"
#if defined(BROKEN_STACK)
#undef DTSToS
#endif
// The library's own records and catalogue layout, as the real exports use them.
#include "catalogue.h"
#include "find_parameter.h"
#include "records.h"

namespace {

using dtsconv::FirstParameterText;
namespace records = dtsconv::records;

int Seconds(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
#if defined(BROKEN_FAULTS_ON_TEXT)
  // A read through an address that nothing is mapped at.
  if (text[0] == '#') text = *reinterpret_cast<const char* const volatile*>(0x10);
#endif
  records::StoreNumber(block, dtsconv::ScannedTimeToHundredths(text));
  return DTSCONV_NO_ERROR;
}

}  // namespace

extern "C" {

int DTSCONV_CALL DTSToD(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
#if defined(BROKEN_BAD_CALLS)
  // A read through an address that nothing is mapped at.
  if (text[0] == '!') text = *reinterpret_cast<const char* const volatile*>(0x10);
#endif
#if defined(BROKEN_ILLEGAL_INSTRUCTION)
  if (text[0] == '!') asm volatile("ud2");
#endif
#if defined(BROKEN_DIVIDES_BY_ZERO)
  // In assembly, so that no compiler or sanitizer takes the division first.
  if (text[0] == '!') {
    unsigned quotient = 1, remainder = 0;
    asm volatile("divl %2" : "+a"(quotient), "+d"(remainder) : "r"(0u));
  }
#endif
  std::int32_t day = dtsconv::ScannedDateToDayNumber(text);
#if defined(BROKEN_WRONG_ANSWER)
  if (day >= 0 && day < 2299160) ++day;
#endif
#if defined(BROKEN_LEAP_SLIP)
  if (std::strncmp(text, "2100/02/29", 10) == 0) day = dtsconv::DateToDayNumber(2100, 3, 1);
#endif
  records::StoreDate(block, day);
#if defined(BROKEN_WRITES_PAST_SLOT)
  reinterpret_cast<unsigned char*>(block)[DTSCONV_CALLBLOCK_RETURN_SLOT + sizeof day] = 0;
#endif
  return DTSCONV_NO_ERROR;
}

int DTSCONV_CALL DTSToTS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
#if defined(BROKEN_BAD_CALLS)
  if (text[0] == '!') return 3;
#endif
  dtsconv::CopyTimeString(text, records::StringBuffer(block), DTSCONV_STRING_BUFFER_SIZE);
  return DTSCONV_NO_ERROR;
}

#if defined(BROKEN_STACK)
__attribute__((cdecl)) int DTSToS(CallBlock* block) {
  return Seconds(block);
}
#else
int DTSCONV_CALL DTSToS(CallBlock* block) {
  return Seconds(block);
}
#endif

int DTSCONV_CALL UFInitialize() {
  return 0;
}
int DTSCONV_CALL UFTerminate() {
  return 0;
}
unsigned short DTSCONV_CALL UFGetVersion() {
  return DTSCONV_INTERFACE_VERSION;
}
void DTSCONV_CALL UFStartJob(unsigned int) {}
#if !defined(BROKEN_MISSING_EXPORT)
void DTSCONV_CALL UFEndJob(unsigned int) {}
#endif

}  // extern "C"

namespace {

#if defined(BROKEN_STACK)
// The catalogue names the cdecl function, as a library built so would.
const auto kSeconds = reinterpret_cast<DtsconvEntryPoint>(reinterpret_cast<void*>(&DTSToS));
#else
const auto kSeconds = &DTSToS;
#endif
#if defined(BROKEN_CATALOGUE)
// An address that nothing is mapped at.
const auto kBadText = reinterpret_cast<const char*>(0x10);
#else
const char* const kBadText = "Number DTSToSeconds (String)";
#endif

const dtsconv::FunctionDefinition kDefinitions[] = {
    {"Date DTSToDate (String)", DTSToD, 0},
    {"String DTSToTimeString (String)", DTSToTS, 0},
    {kBadText, kSeconds, 0},
    {nullptr, nullptr, 0},
};
const char* const kTemplates[] = {"DTSToDate (!)", "DTSToTimeString (!)", "DTSToSeconds (!)",
                                  nullptr};
const char* const kExamples[] = {"\tDTSToDate (DateTimeString)",
                                 "\tDTSToTimeString (DateTimeString)",
                                 "\tDTSToSeconds (DateTimeString)", nullptr};
const TableDescriptor kDefinitionsDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kDefinitions};
const TableDescriptor kTemplatesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kTemplates};
const TableDescriptor kExamplesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kExamples};

}  // namespace

extern "C" {

const TableDescriptor* DTSCONV_CALL UFGetFunctionDefStrings() {
  return &kDefinitionsDescriptor;
}
const TableDescriptor* DTSCONV_CALL UFGetFunctionTemplates() {
  return &kTemplatesDescriptor;
}
const TableDescriptor* DTSCONV_CALL UFGetFunctionExamples() {
  return &kExamplesDescriptor;
}

const char* DTSCONV_CALL UFErrorRecovery(const ErrorBlock* block, unsigned int) {
  const std::uint16_t number = records::ErrorNumber(block);
  if (number == DTSCONV_NO_ERROR) return "No Error.";
  if (number == DTSCONV_PARAMETER_MISSING) return "Parameter Missing.";
  return "Unknown Error.";
}

}  // extern "C"
