// expected_catalogue.h -- the catalogue that the library documents, as a
// host expects to read it: for each function, in the definitions' order,
// its signature, the export of its entry point, its template and example.
//
// Written here as dtsconv.h documents it, not read from the library, so
// that dtshost --check and the catalogue test hold a copy of the library to
// what it promises.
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

}  // namespace host
