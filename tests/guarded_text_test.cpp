// guarded_text_test.cpp -- no read past a text's NUL, no write past the buffer's end.
//
// Each text ends at the last byte of a page followed by a page that may not
// be touched, so a read one byte too far faults; or it ends a few bytes
// before that page, and the bytes after its NUL hold more of a well-formed
// text, so that a result that took in a byte past the NUL would differ from
// the scanner's.
#include <cstdint>
#include <string>
#include <vector>

#include "date_conversion.h"
#include "entry_points.h"
#include "guarded_page.h"
#include "library.h"
#include "time_conversions.h"

namespace {

using host::ResultKind;

// What the bytes after a NUL hold: a well-formed text, which the wide
// loads read and must ignore.
constexpr const char* kFiller = "2000/01/01 12:34:56.78";

// The loads of the fast paths cover up to 23 bytes from a text's start.
constexpr std::size_t kWidestLoad = 23;
constexpr std::size_t kLoadPage = 4096;

// Every prefix of well-formed texts, the empty text included.
std::vector<std::string> PrefixesOfWellFormedTexts() {
  std::vector<std::string> texts;
  for (const std::string text : {"2000/01/01 12:34:56.78", "1582/10/15 00:00:00.00",
                                 "9999/12/31 23:59:59.99", "2000/01/01 12:34:56.78 rest"}) {
    for (std::size_t length = 0; length <= text.size(); ++length)
      texts.push_back(text.substr(0, length));
  }
  return texts;
}

// All three entry points on `placed`, against the scanner's results on the
// same text in ordinary memory.
void ExpectTheScannersResults(const char* placed, const std::string& text) {
  const host::CallResult date = host::Call(EntryPointNamed("DTSToD"), ResultKind::Date, placed);
  const host::CallResult time = host::Call(EntryPointNamed("DTSToS"), ResultKind::Number, placed);
  const host::CallResult string =
      host::Call(EntryPointNamed("DTSToTS"), ResultKind::String, placed);
  char copied[DTSCONV_STRING_BUFFER_SIZE];
  dtsconv::CopyTimeString(text.c_str(), copied, sizeof copied);
  EXPECT_EQ(date.date, dtsconv::ScannedDateToDayNumber(text.c_str())) << text;
  EXPECT_EQ(time.number, dtsconv::ScannedTimeToHundredths(text.c_str())) << text;
  EXPECT_EQ(string.text, copied) << text;
}

// The NUL at every distance from 0 to 24 bytes before the guard page.
TEST(GuardedText, TextsEndingUpTo24BytesBeforeTheGuard) {
  host::GuardedPage page;
  ASSERT_TRUE(page.ok());
  for (const std::string& text : PrefixesOfWellFormedTexts()) {
    for (std::size_t gap = 0; gap <= kWidestLoad + 1; ++gap) {
      ExpectTheScannersResults(page.PlaceText(text.c_str(), gap, kFiller), text);
    }
  }
}

// Texts that start at page offsets 4073 to 4095, where a 23-byte load would
// reach the next page: each as long as the page allows and every shorter
// one, the rest of the page after its NUL filled.
TEST(GuardedText, TextsStartingInTheLastBytesOfAPage) {
  host::GuardedPage page;
  ASSERT_TRUE(page.ok());
  const std::string full = kFiller;
  for (std::size_t offset = kLoadPage - kWidestLoad; offset < kLoadPage; ++offset) {
    const std::size_t room = kLoadPage - offset;  // the bytes from the text's start to the guard
    for (std::size_t length = 0; length < room && length <= full.size(); ++length) {
      const std::string text = full.substr(0, length);
      const char* placed = page.PlaceText(text.c_str(), room - length - 1, kFiller);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(placed) % kLoadPage, offset);
      ExpectTheScannersResults(placed, text);
    }
  }
}

TEST(GuardedText, NoFunctionReadsPastTheNul) {
  const char* texts[] = {"",
                         "2",
                         "200",
                         "2000/",
                         "2000/01/0",
                         "2000/01/01",
                         "2000/01/01 ",
                         "2000/01/01 1",
                         "2000/01/01 12:",
                         "2000/01/01 12:34:56.",
                         "2000/01/01 12:34:56.7",
                         "2000/01/01 12:34:56.78",
                         "   ",
                         "2000/01/01  ",
                         "2000/01/01 12:34:56. ",
                         "-999/1"};
  for (const char* text : texts) {
    host::GuardedPage page;
    ASSERT_TRUE(page.ok());
    const char* placed = page.PlaceText(text);
    for (const host::EntryPoint& entry : host::kEntryPoints) {
      const host::CallResult result = host::Call(EntryPointNamed(entry.name), entry.kind, placed);
      EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << entry.name << " on \"" << text << "\"";
    }
  }
}

// A buffer of exactly 255 bytes whose end touches the guard page.
TEST(GuardedText, TheStringBufferEndsAtItsSize) {
  for (std::size_t rest : {0u, 11u, 253u, 254u, 255u, 600u}) {
    host::GuardedPage page;
    ASSERT_TRUE(page.ok());
    const std::string text = "2000/01/01 " + std::string(rest, '7');
    host::CallRecords records;
    host::LayOut(records, text.c_str(), ResultKind::String);
    unsigned char* buffer = page.LastBytes(DTSCONV_STRING_BUFFER_SIZE);
    host::WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, buffer);
    ASSERT_EQ(EntryPointNamed("DTSToTS")(host::AsCallBlock(records.block)), DTSCONV_NO_ERROR);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)),
              std::string(rest < 254 ? rest : 254, '7'));
  }
}

// Nothing is written past the NUL: a buffer that ends right after the
// NUL's place, for time parts of 0 to 24 characters, the 11 of the block
// copy among them.
TEST(GuardedText, NothingIsWrittenPastTheNul) {
  const std::string time = "12:34:56.78 and the rest";
  for (std::size_t length = 0; length <= time.size(); ++length) {
    host::GuardedPage page;
    ASSERT_TRUE(page.ok());
    const std::string text = "2000/01/01 " + time.substr(0, length);
    host::CallRecords records;
    host::LayOut(records, text.c_str(), ResultKind::String);
    unsigned char* buffer = page.LastBytes(length + 1);
    host::WriteAddress(records.block, DTSCONV_CALLBLOCK_RETURN_SLOT, buffer);
    ASSERT_EQ(EntryPointNamed("DTSToTS")(host::AsCallBlock(records.block)), DTSCONV_NO_ERROR);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), time.substr(0, length));
  }
}

}  // namespace
