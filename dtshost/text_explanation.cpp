// text_explanation.cpp -- the conversions' steps, one by one, with their reasons.
//
// Each step calls the conversions' function for it: TakeField reads a field
// as the scanner does, DecimalToInt turns it into a number, IsLeapYear and
// kMonthLengths say why a date is missing from the calendar, DateToDayNumber
// and SumOfHundredths count. The results are then taken from the library's
// own whole-text functions, and the steps must agree with them.
#include "text_explanation.h"

#include <cstring>

#include "calendar_date.h"
#include "date_conversion.h"
#include "day_number.h"
#include "decimal.h"
#include "dtsconv.h"
#include "scan_pattern.h"
#include "time_conversions.h"

namespace dtshost {

namespace {

// The names of the control characters 0 to 31, as ASCII gives them.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// A character as a reason names it; a control character by its name and
// code, so that the terminal shows what it was without being upset by it.
std::string Quoted(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == 0) return "the end of the text";
  if (byte < 32) return std::string(kControlNames[byte]) + " (byte " + std::to_string(byte) + ")";
  if (byte == 127) return "DEL (byte 127)";
  return std::string("'") + c + "'";
}

// Walks `pattern` over the part that starts at `text` (character `start` of
// the whole text) with the scanner's field reader.
PartReading ReadPart(const char* text, std::size_t start, const char* pattern,
                     const char* const* names) {
  PartReading part;
  part.start = start;
  const char* at = text;
  std::size_t field = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '%') {
      const std::size_t width = static_cast<std::size_t>(p[1] - '0');
      p += 2;
      FieldReading reading;
      reading.name = names[field++];
      if (part.stop.empty()) {
        dtsconv::ScanField scanned;
        const char* end = dtsconv::TakeField(at, width, scanned);
        if (end == nullptr) {
          const std::string from = std::to_string(start + static_cast<std::size_t>(at - text));
          part.stop = std::string("the scan stopped before the ") + reading.name + ": " +
                      (*at == '\0' ? "the text ends at character " + from
                                   : "only white space from character " + from + " to the end");
        } else {
          reading.read = true;
          reading.taken = scanned.text;
          reading.first = start + static_cast<std::size_t>(end - text) - reading.taken.size();
          reading.value = dtsconv::DecimalToInt(scanned.text);
          at = end;
        }
      }
      part.fields.push_back(reading);
    } else if (part.stop.empty() && *at != *p) {
      part.stop = "the scan stopped at character " +
                  std::to_string(start + static_cast<std::size_t>(at - text)) + ": " + Quoted(*at) +
                  " is not the separator '" + *p + "' after the " + part.fields.back().name;
    } else if (part.stop.empty()) {
      ++at;
    }
  }
  return part;
}

const char* const kMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                     "May",     "June",     "July",     "August", "September",
                                     "October", "November", "December"};

// Why the calendar does not have the date, in the order that the
// validation asks; empty when it has it.
std::string WhyNotInCalendar(std::int16_t year, std::uint16_t month, std::uint16_t day) {
  if (dtsconv::IsCalendarDate(year, month, day)) return {};
  if (year < -4713) return "year " + std::to_string(year) + " is before -4713";
  if (month < 1 || month > 12) return "month " + std::to_string(month) + " is outside 1 to 12";
  if (day == 0) return "day 0 is before the first of the month";
  const bool leap = dtsconv::IsLeapYear(year);
  if (month == 2 && day == 29 && !leap) {
    return "February 29 of a common year (" + std::to_string(year) + " is no leap year)";
  }
  const unsigned length = dtsconv::kMonthLengths[month] + (month == 2 && leap ? 1u : 0u);
  return "day " + std::to_string(day) + " is past the end of " + kMonthNames[month] + " (" +
         std::to_string(length) + " days)";
}

}  // namespace

TextExplanation ExplainText(const char* text) {
  static const char* const kDateFields[] = {"year", "month", "day"};
  static const char* const kTimeFields[] = {"hours", "minutes", "seconds", "hundredths"};
  TextExplanation explanation;
  explanation.date_part = ReadPart(text, 0, dtsconv::kDatePartPattern, kDateFields);
  const char* time = dtsconv::TimePart(text);
  const auto time_start = static_cast<std::size_t>(time - text);
  if (time_start < dtsconv::kTimePartStart) {
    // A text that ends before character 11 has an empty time part: the
    // scan reads nothing of the text, only the text's own NUL.
    explanation.time_part =
        ReadPart("", dtsconv::kTimePartStart, dtsconv::kTimePartPattern, kTimeFields);
    explanation.time_part.empty_because =
        "since the text ends at character " + std::to_string(time_start);
    explanation.time_part.stop = "the scan stopped before the hours: the time part is empty";
  } else {
    explanation.time_part = ReadPart(time, time_start, dtsconv::kTimePartPattern, kTimeFields);
  }

  // The scanner's narrowing: the year to signed 16 bits, month and day unsigned.
  auto& date = explanation.date_part.fields;
  const auto year = static_cast<std::int16_t>(date[0].value);
  const auto month = static_cast<std::uint16_t>(date[1].value);
  const auto day = static_cast<std::uint16_t>(date[2].value);
  date[0].kept = year;
  date[1].kept = month;
  date[2].kept = day;
  for (FieldReading& field : explanation.time_part.fields) field.kept = field.value;
  explanation.validation = WhyNotInCalendar(year, month, day);
  explanation.date = dtsconv::ScannedDateToDayNumber(text);
  CalendarDate counted;
  if (!explanation.validation.empty()) {
    explanation.verdict = "not in the calendar: " + explanation.validation;
  } else if (DayNumberToDate(explanation.date, &counted)) {
    // A number that stands for another date comes from a Julian count: the
    // dates 1582-10-05 to 10-14, which neither calendar has, go on with the
    // Julian count into the numbers of the Gregorian 10-15 to 10-24, and
    // year 0 repeats the numbers of year -1.
    const bool stands_for_itself =
        counted.year == year && counted.month == month && counted.day == day;
    const std::string stands_for = "the day number stands for " + ShowDayNumber(explanation.date);
    if (stands_for_itself) {
      explanation.verdict = counted.gregorian ? "the calendar has the date: Gregorian (from "
                                                "1582-10-15 on)"
                                              : "the calendar has the date: Julian (before "
                                                "1582-10-15)";
    } else if (counted.gregorian) {
      explanation.verdict =
          "neither calendar has the date: it is counted on the Julian calendar, and " + stands_for;
    } else {
      explanation.verdict = "the calendar has the date: Julian (before 1582-10-15); " + stands_for;
    }
  }
  char buffer[DTSCONV_STRING_BUFFER_SIZE];
  dtsconv::CopyTimeString(text, buffer, sizeof buffer);
  explanation.time_string = buffer;
  explanation.seconds = dtsconv::ScannedTimeToHundredths(text);

  // The steps and the whole-text functions must agree.
  const auto& t = explanation.time_part.fields;
  const bool agree = dtsconv::DateToDayNumber(year, month, day) == explanation.date &&
                     dtsconv::SumOfHundredths(t[0].value, t[1].value, t[2].value, t[3].value) ==
                         explanation.seconds;
  if (!agree) explanation.verdict += " (the steps shown disagree with the conversions)";
  return explanation;
}

}  // namespace dtshost
