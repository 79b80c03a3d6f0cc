// guarded_text_test.cpp -- no read past a text's NUL, no write past the buffer's end.
//
// Each text ends at the last byte of a page followed by a page that may not
// be touched, so a read one byte too far faults.
#include <string>

#include "testing/guarded_page.h"
#include "tests/library.h"

namespace {

using host::ResultKind;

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
  const struct {
    const char* name;
    ResultKind kind;
  } entries[] = {{"DTSToD", ResultKind::Date},
                 {"DTSToTS", ResultKind::String},
                 {"DTSToS", ResultKind::Number}};
  for (const char* text : texts) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    const char* placed = page.PlaceText(text);
    for (const auto& entry : entries) {
      const host::CallResult result = host::Call(EntryPointNamed(entry.name), entry.kind, placed);
      EXPECT_EQ(result.status, DTSCONV_NO_ERROR) << entry.name << " on \"" << text << "\"";
    }
  }
}

// A buffer of exactly 255 bytes whose end touches the guard page.
TEST(GuardedText, TheStringBufferEndsAtItsSize) {
  for (std::size_t rest : {0u, 11u, 253u, 254u, 255u, 600u}) {
    GuardedPage page;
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

}  // namespace
