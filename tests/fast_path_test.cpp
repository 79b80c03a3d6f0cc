// fast_path_test.cpp -- the by-position reading of well-formed texts against
// the scanner's path, which handles every text.
//
// The entry points read a well-formed date or time part by position and
// leave every other text to the scanner. Both must give the same value on
// every text: well-formed ones, each with one byte replaced by every other
// byte value, and every prefix of each (a text that ends early).
#include <cstdio>
#include <string>
#include <vector>

#include "conversions/date_conversion.h"
#include "conversions/time_conversions.h"
#include "tests/library.h"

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

using host::ResultKind;

host::CallResult CallNamed(const char* name, ResultKind kind, const char* text) {
  const host::CallResult result = host::Call(EntryPointNamed(name), kind, text);
  EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << name << " on " << text;
  return result;
}

TEST(FastPath, DTSToDAgreesWithTheScanner) {
  for (const std::string& text : NearWellFormedTexts()) {
    ASSERT_EQ(CallNamed("DTSToD", ResultKind::Date, text.c_str()).date,
              ScannedDateToDayNumber(text.c_str()))
        << text;
  }
}

TEST(FastPath, DatesOfEveryMonthAgreeWithTheScanner) {
  char text[16];
  for (int year : {0, 1, 4, 100, 1500, 1582, 1583, 1600, 1700, 1900, 2000, 2023, 2024, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
        ASSERT_EQ(CallNamed("DTSToD", ResultKind::Date, text).date, ScannedDateToDayNumber(text))
            << text;
      }
    }
  }
}

TEST(FastPath, DTSToSAgreesWithTheScanner) {
  for (const std::string& text : NearWellFormedTexts()) {
    ASSERT_EQ(CallNamed("DTSToS", ResultKind::Number, text.c_str()).number,
              ScannedTimeToHundredths(text.c_str()))
        << text;
  }
}

// DTSToTS copies an 11-character time part as one block; any other length
// goes through the byte loop. Both must give the text from character 11 on.
TEST(FastPath, DTSToTSAgreesWithTheByteLoop) {
  for (const std::string& text : NearWellFormedTexts()) {
    char looped[DTSCONV_STRING_BUFFER_SIZE];
    CopyTimeString(text.c_str(), looped, sizeof looped);
    const std::string rest = text.size() > kTimePartStart ? text.substr(kTimePartStart) : "";
    ASSERT_EQ(looped, rest) << text;
    ASSERT_EQ(CallNamed("DTSToTS", ResultKind::String, text.c_str()).text, rest) << text;
  }
}

}  // namespace
