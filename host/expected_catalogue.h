// expected_catalogue.h -- the catalogue and the error texts that the library
// documents, as a host expects to read them: for each function, in the
// definitions' order, its signature, the export of its entry point, its
// template and example; and the text of each error number.
//
// Written here as the library documents them, not read from the library, so
// that dtshost --check and the tests hold a copy of the library to what it
// promises; the catalogue test holds dtsconv.h and the host guide to them.
#pragma once

namespace host {

struct ExpectedFunction {
  const char* signature;
  const char* entry_point;
  const char* template_text;
  const char* example;
};

inline constexpr ExpectedFunction kExpectedCatalogue[] = {
    {"Date DTSToDate (String)", "DTSToD", "DTSToDate (!)", "\tDTSToDate (DateTimeString)"},
    {"String DTSToTimeString (String)", "DTSToTS", "DTSToTimeString (!)",
     "\tDTSToTimeString (DateTimeString)"},
    {"Number DTSToSeconds (String)", "DTSToS", "DTSToSeconds (!)",
     "\tDTSToSeconds (DateTimeString)"},
};

// The texts of UFErrorRecovery: for NoError, for ParameterMissing, and for
// any other number or no ErrorBlock at all.
inline constexpr char kNoErrorText[] = "No Error.";
inline constexpr char kParameterMissingText[] =
    "Parameter Missing: the function was called without its DateTimeString argument.";
inline constexpr char kUnknownErrorText[] = "Unknown Error: this error number has no message.";

}  // namespace host
