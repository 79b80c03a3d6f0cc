// fast_path_test.cpp -- the by-position reading of well-formed texts against
// the general paths, which handle every text: the scanner, and for
// DTSToTimeString the byte loop.
//
// The entry points read a well-formed date or time part by position and
// leave every other text to the general paths. Both must give the same value
// on every text: well-formed ones, each with one byte replaced by every other
// byte value, every prefix of each (a text that ends early), and date parts
// alone.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "date_conversion.h"
#include "library.h"
#include "time_conversions.h"
#include "wide_date_conversion.h"
#include "wide_fixed_layout.h"

namespace {

using namespace dtsconv;

// Well-formed texts, and each with one byte replaced by each of the 255
// other byte values, and every prefix of each well-formed text.
std::vector<std::string> NearWellFormedTexts() {
  const char* bases[] = {"2000/01/01 12:34:56.78", "1582/10/15 00:00:00.00",
                         "0000/02/29 23:59:59.99", "9999/12/31 99:99:99.99",
                         "1900/02/29 07:08:09.10", "2024/02/29 00:00:00.01",
                         "2023/04/31 11:11:11.11", "1582/10/04 00:00:00.00"};
  std::vector<std::string> texts;
  for (const std::string base : bases) {
    for (std::size_t length = 0; length <= base.size(); ++length)
      texts.push_back(base.substr(0, length));
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (int byte = 1; byte < 256; ++byte) {
        std::string text = base;
        text[at] = static_cast<char>(byte);
        texts.push_back(text);
      }
    }
  }
  return texts;
}

// The wide readers accept exactly the texts that the byte-by-byte readers
// accept, with the same values, when the text lies where the loads may be
// made; the date reader declines February 29 and the switch block besides,
// which the byte-by-byte path also leaves to the formula, and months from
// 20 and days from 40 on, which no calendar has. The bytes after
// each text's NUL are not zero, so that a lane past the NUL that counted
// would show.
TEST(FastPath, TheWideReadersAgreeWithTheByteByByteOnes) {
  alignas(64) char text[64];
  for (const std::string& written : NearWellFormedTexts()) {
    std::fill(std::begin(text), std::end(text), '7');
    written.copy(text, written.size());
    text[written.size()] = '\0';
    double wide_hundredths = 0, hundredths = 0;
    const bool wide_time = ReadWideFixedHundredths(text, wide_hundredths);
    ASSERT_EQ(wide_time, FixedTimeTextToHundredths(text, hundredths)) << written;
    ASSERT_EQ(wide_hundredths, hundredths) << written;
    char wide_copy[kFixedTimeLength + 1] = {}, copy[kFixedTimeLength + 1] = {};
    const bool wide_string = HasWideFixedTimeString(text);
    if (wide_string) CopyElevenCharacterTimePart(text, wide_copy);
    ASSERT_EQ(wide_string, CopyFixedTimeString(text, copy)) << written;
    ASSERT_EQ(std::string(wide_copy, sizeof wide_copy), std::string(copy, sizeof copy)) << written;
    std::int32_t wide_day = 0, day = 0;
    if (WideFixedDateTextToDayNumber(text, wide_day)) {
      ASSERT_TRUE(FixedDateTextToDayNumber(text, day)) << written;
      ASSERT_EQ(wide_day, day) << written;
    } else if (FixedDateTextToDayNumber(text, day)) {
      FixedDate date{};
      ASSERT_TRUE(ReadFixedDate(text, date)) << written;
      if (date.month >= 20 || date.day >= 40) {  // tens digits the wide reading does not take
        ASSERT_EQ(day, -1) << written;
      } else {
        ASSERT_NE(day, -1) << written;
        ASSERT_EQ(DayCountBlock(date.year, MonthDayIndex(date.month, date.day)), kSwitchBlock)
            << written;
      }
    }
  }
}

// Date parts alone, every month 0 to 13 and day 0 to 32 of years on both
// sides of each leap rule and of the calendar switch, each text ending right
// after its day field.
std::vector<std::string> DatePartsAlone() {
  std::vector<std::string> texts;
  char text[40];  // room for any int fields, as gcc's -Wformat-truncation counts them
  for (int year : {0, 1, 4, 100, 1500, 1582, 1583, 1600, 1700, 1900, 2000, 2023, 2024, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
        texts.push_back(text);
      }
    }
  }
  return texts;
}

// What an export gives for a text, and what its general path gives, as text.
struct ExportAndGeneralPath {
  const char* name;
  host::ResultKind kind;
  std::string (*exported)(const host::CallResult&);
  std::string (*general)(const char* text);
};

std::string Number(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

const ExportAndGeneralPath kExports[] = {
    {"DTSToD", host::ResultKind::Date,
     [](const host::CallResult& r) { return std::to_string(r.date); },
     [](const char* text) { return std::to_string(ScannedDateToDayNumber(text)); }},
    {"DTSToS", host::ResultKind::Number, [](const host::CallResult& r) { return Number(r.number); },
     [](const char* text) { return Number(ScannedTimeToHundredths(text)); }},
    {"DTSToTS", host::ResultKind::String, [](const host::CallResult& r) { return r.text; },
     [](const char* text) {
       char copied[DTSCONV_STRING_BUFFER_SIZE];
       CopyTimeString(text, copied, sizeof copied);
       return std::string(copied);
     }},
};

// Each export, which reads a well-formed text by position, against its
// general path, which handles every text: the scanner, and for DTSToTS the
// byte loop. DTSToTS copies an 11-character time part as one block and any
// other length through the byte loop; both must give the text from
// character 11 on.
TEST(FastPath, TheExportsAgreeWithTheirGeneralPaths) {
  std::vector<std::string> texts = NearWellFormedTexts();
  const std::vector<std::string> dates = DatePartsAlone();
  texts.insert(texts.end(), dates.begin(), dates.end());
  for (const ExportAndGeneralPath& e : kExports) {
    const DtsconvEntryPoint entry_point = EntryPointNamed(e.name);
    for (const std::string& text : texts) {
      const host::CallResult result = host::Call(entry_point, e.kind, text.c_str());
      ASSERT_EQ(result.status, DTSCONV_NO_ERROR) << e.name << " on " << text;
      ASSERT_EQ(e.exported(result), e.general(text.c_str())) << e.name << " on " << text;
    }
  }
  // The byte loop itself gives the text from character 11 on.
  for (const std::string& text : texts) {
    char copied[DTSCONV_STRING_BUFFER_SIZE];
    CopyTimeString(text.c_str(), copied, sizeof copied);
    ASSERT_EQ(copied, text.size() > kTimePartStart ? text.substr(kTimePartStart) : "") << text;
  }
}

}  // namespace
