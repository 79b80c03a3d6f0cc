// time_functions_test.cpp -- DTSToTS and DTSToS through the exported functions.
#include <cstring>
#include <string>

#include "library.h"

namespace {

using host::ResultKind;

double Seconds(const char* text) {
  const host::CallResult result = host::Call(EntryPointNamed("DTSToS"), ResultKind::Number, text);
  EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << text;
  return result.number;
}

std::string TimeString(const char* text) {
  const host::CallResult result = host::Call(EntryPointNamed("DTSToTS"), ResultKind::String, text);
  EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << text;
  return result.text;
}

// Fields the scan leaves unfilled count as 0, never as stale memory: each
// case follows a call that fills every field, so stale fields would show.
TEST(DTSToS, CountsHundredthsOfASecond) {
  const struct {
    const char* text;
    double hundredths;
  } cases[] = {
      {"2000/01/01 12:34:56.78", 4529678},
      {"2000/01/01 00:00:00.00", 0},
      {"2000/01/01 12:00:00.00", 4320000},
      {"2000/01/01 23:59:59.99", 8639999},
      {"2000/01/01 99:99:99.99", 36243999},
      {"2000/01/01 12:34:56.7", 4529607},    // one fraction digit is 7 hundredths
      {"2000/01/01 12:34:56.789", 4529678},  // a third fraction digit is not read
      {"2000/01/01 12:34:56.78 and more", 4529678},
      {"2000/01/01 -1:00:00.00", -360000},
      {"2000/01/01 12:-5:00.00", 4290000},
      {"2000/01/01 +1:+2:+3.+4", 372304},
      {"2000/01/01 -9:-9:-9.-9", -3294909},
      {"2000/01/01 1a:00:00.00", 360000},
      {"2000/01/01 ab:cd:ef.gh", 0},
      {"2000/01/01  12:34:56.78", 4529678},  // white space before a field is skipped
      {"2000/01/01 12:34:56. 7", 4529607},
      {"2000/01/01T12:34:56.78", 4529678},  // character 10 changes no result
      {"2000/01/01\xA0"
       "12:34:56.78",
       4529678},
      {"2000/01/01 \xA0"
       "2:34:56.78",
       4529678 - 12 * 360000},                // 0xA0 is no white space
      {"2000/01/01 12\t:34:56.78", 4320000},  // white space ends the hours field
      // Unfilled fields.
      {"2000/01/01 12:34:56", 4529600},
      {"2000/01/01 1:23:45.67", 360000},  // hours take "1:", then ':' meets '2'
      {"2000/01/01 12:3 :45.67", 4338000},
      {"2000/01/01 12.34.56.78", 4320000},
      {"2000/01/01 12:34:56:78", 4529600},
      {"2000/1/1 12:34:56.78", 0},  // hours take ":3", converting to 0
      {"2000/01/01 ", 0},
      {"2000/01/01   \t ", 0},
  };
  for (const auto& c : cases) {
    Seconds("2000/01/01 99:99:99.99");
    EXPECT_EQ(Seconds(c.text), c.hundredths) << c.text;
  }
}

TEST(DTSToTS, CopiesTheTextFromCharacterElevenOn) {
  const struct {
    const char* text;
    const char* time;
  } cases[] = {
      {"2000/01/01 12:34:56.78", "12:34:56.78"},
      {"2000/01/01 12:34:56.78 and more", "12:34:56.78 and more"},
      {"2000/01/01 ", ""},
      {"2000/01/01  12:34:56.78", " 12:34:56.78"},
      {"2000/1/1 12:34:56.78", ":34:56.78"},
      {"2000/01/01 100% %s %n \xFF", "100% %s %n \xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeString(c.text), c.time) << c.text;
}

// A text that ends before character 11 has an empty time part.
TEST(ShortText, GivesAnEmptyTimePart) {
  for (const char* text : {"", "2", "2000/01/01", "2000/01/0"}) {
    EXPECT_EQ(TimeString(text), "") << text;
    EXPECT_EQ(Seconds(text), 0) << text;
  }
}

TEST(DTSToTS, WritesAtMost254CharactersAndTheNul) {
  const std::string prefix = "2000/01/01 ";
  for (std::size_t length : {253u, 254u, 255u, 300u, 1000u}) {
    const std::string text = prefix + std::string(length, 'x');
    host::CallRecords records;
    std::memset(records.buffer, '#', sizeof records.buffer);
    host::LayOut(records, text.c_str(), ResultKind::String);
    // The host's buffer is exactly 255 bytes; put a guard right after it.
    unsigned char guarded[DTSCONV_STRING_BUFFER_SIZE + 8];
    std::memset(guarded, '#', sizeof guarded);
    host::WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, guarded);
    ASSERT_EQ(EntryPointNamed("DTSToTS")(host::AsCallBlock(records.block)), DTSCONV_NO_ERROR);
    const std::size_t written = length < 254 ? length : 254;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(guarded)), std::string(written, 'x'));
    for (std::size_t i = written + 1; i < sizeof guarded; ++i)
      ASSERT_EQ(guarded[i], '#') << "byte " << i << " past the NUL was written";
  }
}

}  // namespace
