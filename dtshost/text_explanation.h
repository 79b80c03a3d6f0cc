// text_explanation.h -- why a DateTimeString gives the results it gives.
//
// Built from the conversions' own code (the field reader, the decimal
// reader, the calendar's validation and count), so that the explanation
// and the library cannot follow two sets of rules. This header shows none
// of the conversions: the tool sees only what it prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dtshost {

struct FieldReading {
  const char* name;        // "year"
  bool read = false;       // false: the scan stopped before this field
  std::size_t first = 0;   // the first character taken, counted from 0
  std::string taken;       // the characters taken
  std::int32_t value = 0;  // the number they became (0 when not read)
  // The number as the conversion keeps it: the year in signed 16 bits, the
  // month and day in unsigned 16 bits (-1 becomes 65535), a time field as it is.
  std::int32_t kept = 0;
};

struct PartReading {
  std::size_t start = 0;  // the part's first character
  std::string
      empty_because;  // why the part is empty (the text ends before it); empty when it is not
  std::vector<FieldReading> fields;
  std::string stop;  // where the scan stopped and why; empty when every field was read
};

struct TextExplanation {
  PartReading date_part;
  PartReading time_part;
  std::string validation;  // why the calendar does not have the date; empty when it does
  std::string verdict;     // the calendar's verdict, as --explain states it
  std::int32_t date = 0;   // the three results, as the conversions give them
  std::string time_string;
  double seconds = 0;
};

TextExplanation ExplainText(const char* text);

}  // namespace dtshost
