// record_discipline_test.cpp -- the entry points write their slot and nothing else.
#include "record_discipline.h"

#include <cstring>
#include <string>

#include "entry_points.h"
#include "guarded_page.h"
#include "library.h"

namespace {

using host::ResultKind;

constexpr unsigned char kBlockFill = 0xA5;
constexpr unsigned char kEntryFill = 0x5A;
constexpr char kBufferFill = '#';

// Host records whose every byte not named by the layout holds a fill pattern.
struct FilledRecords {
  host::CallRecords records;
  std::string text;

  FilledRecords(const char* value, ResultKind kind) : text(value) {
    std::memset(records.block, kBlockFill, sizeof records.block);
    std::memset(records.entry, kEntryFill, sizeof records.entry);
    std::memset(records.buffer, kBufferFill, sizeof records.buffer);
    host::LayOut(records, text.c_str(), kind);
  }
};

// The call of the test, straight to the entry point that `entry` points to.
std::int32_t Direct(void* entry, unsigned char* block) {
  return (*static_cast<DtsconvEntryPoint*>(entry))(host::AsCallBlock(block));
}

// Each entry point writes its slot, and a String its buffer up to the NUL
// of the time part cut at 254, and not one byte else; by the rules that
// dtshost --check judges a copy by (record_discipline.h).
TEST(RecordDiscipline, AResultFillsExactlyItsSlot) {
  const std::string long_time = "2000/01/01 " + std::string(300, '7');
  for (const char* text : {"2000/01/01 12:34:56.78", long_time.c_str(), "2000/01/01"}) {
    for (const host::EntryPoint& entry : host::kEntryPoints) {
      DtsconvEntryPoint function = EntryPointNamed(entry.name);
      EXPECT_EQ(host::RecordDisciplineBreak(entry.name, entry.kind, text, Direct, &function), "")
          << text;
    }
  }
}

// And the results in the slot are the conversions' own: a Date, a Number.
TEST(RecordDiscipline, TheSlotHoldsTheResult) {
  FilledRecords date("2000/01/01 12:34:56.78", ResultKind::Date);
  ASSERT_EQ(EntryPointNamed("DTSToD")(host::AsCallBlock(date.records.block)), DTSCONV_NO_ERROR);
  EXPECT_EQ(host::SlotDate(date.records), 2451544);
  FilledRecords seconds("2000/01/01 12:34:56.78", ResultKind::Number);
  ASSERT_EQ(EntryPointNamed("DTSToS")(host::AsCallBlock(seconds.records.block)), DTSCONV_NO_ERROR);
  EXPECT_EQ(host::SlotNumber(seconds.records), 4529678.0);
}

// No first parameter, no text, or no block at all: ParameterMissing, and
// not one byte of the records changes.
TEST(RecordDiscipline, ParameterMissingTouchesNothing) {
  for (const host::EntryPoint& entry : host::kEntryPoints) {
    FilledRecords no_entry("2000/01/01 12:34:56.78", entry.kind);
    host::WriteAddress(no_entry.records.block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, nullptr);
    FilledRecords no_text("2000/01/01 12:34:56.78", entry.kind);
    host::WriteAddress(no_text.records.entry, DTSCONV_PARAMENTRY_TEXT, nullptr);

    for (FilledRecords* call : {&no_entry, &no_text}) {
      const FilledRecords before = *call;
      EXPECT_EQ(EntryPointNamed(entry.name)(host::AsCallBlock(call->records.block)),
                DTSCONV_PARAMETER_MISSING)
          << entry.name;
      EXPECT_EQ(0, std::memcmp(&call->records, &before.records, sizeof call->records))
          << entry.name;
    }
    EXPECT_EQ(EntryPointNamed(entry.name)(nullptr), DTSCONV_PARAMETER_MISSING) << entry.name;
  }
}

// Only the first parameter is read: a link to a page that may not be
// touched must never be followed.
TEST(RecordDiscipline, LaterParametersAreNeverRead) {
  host::GuardedPage page;
  ASSERT_TRUE(page.ok());
  const unsigned char* unreadable = page.LastBytes(0);
  for (const host::EntryPoint& entry : host::kEntryPoints) {
    FilledRecords call("2000/01/01 12:34:56.78", entry.kind);
    host::WriteAddress(call.records.entry, DTSCONV_PARAMENTRY_NEXT, unreadable);
    EXPECT_EQ(EntryPointNamed(entry.name)(host::AsCallBlock(call.records.block)), DTSCONV_NO_ERROR)
        << entry.name;
  }
}

// The records are packed: the block may stand at any address.
TEST(RecordDiscipline, UnalignedRecordsWork) {
  for (std::size_t shift = 0; shift < 4; ++shift) {
    alignas(
        8) unsigned char storage[DTSCONV_CALLBLOCK_MIN_SIZE + DTSCONV_PARAMENTRY_MIN_SIZE + 8] = {};
    unsigned char* block = storage + shift;
    unsigned char* entry = block + DTSCONV_CALLBLOCK_MIN_SIZE + 1;
    const char* text = "1582/10/15 23:59:59.99";
    host::WriteAddress(block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, entry);
    host::WriteAddress(entry, DTSCONV_PARAMENTRY_NEXT, nullptr);
    host::WriteAddress(entry, DTSCONV_PARAMENTRY_TEXT, text);
    ASSERT_EQ(EntryPointNamed("DTSToD")(host::AsCallBlock(block)), DTSCONV_NO_ERROR);
    EXPECT_EQ(host::ReadU32(block, DTSCONV_CALLBLOCK_RETURN_SLOT), 2299160u) << "shift " << shift;
    ASSERT_EQ(EntryPointNamed("DTSToS")(host::AsCallBlock(block)), DTSCONV_NO_ERROR);
    double number;
    std::memcpy(&number, block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof number);
    EXPECT_EQ(number, 8639999.0) << "shift " << shift;
  }
}

}  // namespace
