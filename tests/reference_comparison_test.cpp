// reference_comparison_test.cpp -- the reference set tells a source apart wherever it differs.
//
// Each altered source below gives the reference's results, the
// conversions', but for one function on one kind of text, where it gives
// another: the comparison must find it there and name that text and both
// results. Where glibc is the C library, the reference itself is held to a
// source that shares none of its code (sscanf, strtol and the day
// counter): the comparison must find nothing between the two.
#include "reference_comparison.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "guarded_page.h"
#if !defined(_WIN32)
#include "sscanf_reference.h"
#endif

namespace {

using dtshost::Difference;
using dtshost::ResultSource;
using host::CallRecords;
using host::ResultKind;

// Reads and writes of a numeric result in this test go through this offset into the call block; a
// String result is altered in the buffer instead.
constexpr std::size_t kSlot = DTSCONV_CALLBLOCK_RETURN_SLOT;

// Recovers the text pointer from the 32-bit address held in the parameter entry, widening it to
// pointer size first. The entry must hold a real text, since the predicates below read it without
// a null check.
const char* TextOf(const CallRecords& records) {
  return reinterpret_cast<const char*>(
      static_cast<std::uintptr_t>(host::ReadU32(records.entry, DTSCONV_PARAMENTRY_TEXT)));
}

// Asks a temporary guarded page for the size once and keeps the answer. Being a function, it can
// be used inside a lambda that captures nothing.
std::size_t PageSize() {
  static const std::size_t size = host::GuardedPage().PageSize();
  return size;
}

struct Alteration {
  const char* what;
  ResultKind kind;
  // A plain function pointer, so a lambda given here may not capture anything.
  bool (*where)(const char* text);
  // What the altered source does there instead of the reference's result.
  enum { kAddOne, kStatus3, kWriteNothing } how;
};

std::int32_t CallAltered(void* context, ResultKind kind, CallRecords& records) {
  const auto* altered = static_cast<const Alteration*>(context);
  const ResultSource reference = dtshost::ConversionsReference();
  if (kind != altered->kind || !altered->where(TextOf(records))) {
    return reference.call(reference.context, kind, records);
  }
  switch (altered->how) {
    case Alteration::kWriteNothing:
      return DTSCONV_NO_ERROR;
    case Alteration::kStatus3:
      return 3;
    case Alteration::kAddOne:
      break;
  }
  const std::int32_t status = reference.call(reference.context, kind, records);
  if (kind == ResultKind::Date) {
    host::WriteU32(records.block, kSlot, host::ReadU32(records.block, kSlot) + 1);
  } else if (kind == ResultKind::Number) {
    const double number = host::SlotNumber(records) + 1;
    std::memcpy(records.block + kSlot, &number, sizeof number);
  } else {
    records.buffer[0] = static_cast<char>(records.buffer[0] + 1);
  }
  return status;
}

// Must not be asked for '\0', which strchr finds at the end of any text.
bool Contains(const char* text, char c) {
  return std::strchr(text, c) != nullptr;
}

const Alteration kAlterations[] = {
    {"the first date that four characters write", ResultKind::Date,
     [](const char* t) { return std::strncmp(t, "-999/01/01", 10) == 0; }, Alteration::kAddOne},
    {"the last date", ResultKind::Date,
     [](const char* t) { return std::strncmp(t, "9999/12/31", 10) == 0; }, Alteration::kAddOne},
    {"the day past the end of a 31-day month", ResultKind::Date,
     [](const char* t) { return std::strncmp(t, "5000/12/32", 10) == 0; }, Alteration::kAddOne},
    {"a leap day of a century year", ResultKind::Date,
     [](const char* t) { return std::strncmp(t, "1700/02/29", 10) == 0; }, Alteration::kAddOne},
    {"a byte above 127", ResultKind::Date, [](const char* t) { return Contains(t, '\xC3'); },
     Alteration::kAddOne},
    {"a vertical tab, white space", ResultKind::Date,
     [](const char* t) { return Contains(t, '\v'); }, Alteration::kAddOne},
    {"a plus sign", ResultKind::Number, [](const char* t) { return Contains(t, '+'); },
     Alteration::kAddOne},
    {"two signs at the start", ResultKind::Number,
     [](const char* t) { return std::strncmp(t, "++", 2) == 0; }, Alteration::kAddOne},
    {"a part shifted by a character", ResultKind::Number,
     [](const char* t) { return std::strlen(t) == 23; }, Alteration::kAddOne},
    {"a short text", ResultKind::String, [](const char* t) { return std::strlen(t) == 5; },
     Alteration::kAddOne},
    {"a time part longer than the String buffer", ResultKind::String,
     [](const char* t) { return std::strlen(t) > 265; }, Alteration::kAddOne},
    {"a text that ends at a page end", ResultKind::Number,
     [](const char* t) {
       const auto end = reinterpret_cast<std::uintptr_t>(t) + std::strlen(t) + 1;
       return end % PageSize() == 0;
     },
     Alteration::kAddOne},
    {"a status for the empty text", ResultKind::String, [](const char* t) { return *t == '\0'; },
     Alteration::kStatus3},
    {"no result written at all", ResultKind::Date, [](const char*) { return true; },
     Alteration::kWriteNothing},
};

// Instantiated with a prefix, its cases belong to EachPath/ReferenceSet, apart from the plain TEST
// cases below that use the same suite name.
class ReferenceSet : public testing::TestWithParam<Alteration> {};

TEST_P(ReferenceSet, FindsTheOneDifference) {
  const Alteration& altered = GetParam();
  const ResultSource source{CallAltered, const_cast<Alteration*>(&altered)};
  const auto found = dtshost::DifferencesOnReferenceSet(source, dtshost::ConversionsReference(), 1);
  ASSERT_EQ(found.size(), 1u) << altered.what;
  const Difference& d = found.front();
  EXPECT_EQ(d.kind, altered.kind);
  EXPECT_TRUE(altered.where(d.text.c_str()) || !d.placement.empty()) << d.text;
  EXPECT_EQ(d.second.status, DTSCONV_NO_ERROR);
  switch (altered.how) {
    case Alteration::kAddOne:
      EXPECT_EQ(d.first.status, DTSCONV_NO_ERROR);
      if (d.kind == ResultKind::Date) {
        EXPECT_EQ(d.first.date, d.second.date + 1);
      } else if (d.kind == ResultKind::Number) {
        EXPECT_EQ(d.first.number, d.second.number + 1);
      } else {
        EXPECT_NE(d.first.text, d.second.text);
      }
      break;
    case Alteration::kStatus3:
      EXPECT_EQ(d.first.status, 3);
      break;
    case Alteration::kWriteNothing:
      // The mark that stood in the slot, not the result of the text before.
      EXPECT_EQ(static_cast<std::uint32_t>(d.first.date), 0xA5A5A5A5u);
      break;
  }
}

// Each case named for its `what`: "TheLastDate".
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  bool word = true;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += word ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      word = false;
    } else {
      word = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachPath, ReferenceSet, testing::ValuesIn(kAlterations),
                         CaseName<Alteration>);

TEST(ReferenceSet, ShowsEachTextOnceAndStopsAtTheMost) {
  const Alteration everywhere{"every date", ResultKind::Date, [](const char*) { return true; },
                              Alteration::kAddOne};
  const ResultSource source{CallAltered, const_cast<Alteration*>(&everywhere)};
  const auto found = dtshost::DifferencesOnReferenceSet(source, dtshost::ConversionsReference(), 3);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[0].text, found[1].text);
  EXPECT_NE(found[1].text, found[2].text);
  EXPECT_NE(found[0].text, found[2].text);
}

#if !defined(_WIN32)
// The three functions from the C library and the day counter, each result
// written where the library writes it.
std::int32_t CallIndependent(void*, ResultKind kind, CallRecords& records) {
  const char* text = TextOf(records);
  if (kind == ResultKind::Date) {
    host::WriteU32(records.block, kSlot, static_cast<std::uint32_t>(ReferenceDayNumber(text)));
  } else if (kind == ResultKind::Number) {
    const double hundredths = ReferenceHundredths(text);
    std::memcpy(records.block + kSlot, &hundredths, sizeof hundredths);
  } else {
    const std::string time = ReferenceTimeString(text);
    auto* buffer =
        reinterpret_cast<char*>(static_cast<std::uintptr_t>(host::ReadU32(records.block, kSlot)));
    std::memcpy(buffer, time.c_str(), time.size() + 1);
  }
  return DTSCONV_NO_ERROR;
}

TEST(ReferenceSet, TheReferenceAgreesWithTheCLibraryAndTheDayCounter) {
  const ResultSource independent{CallIndependent, nullptr};
  const auto found =
      dtshost::DifferencesOnReferenceSet(independent, dtshost::ConversionsReference(), 3);
  EXPECT_EQ(found.size(), 0u);
  for (const Difference& d : found) {
    ADD_FAILURE() << "\"" << d.text << "\": " << host::Show(d.first, d.kind) << " against "
                  << host::Show(d.second, d.kind) << d.placement;
  }
  Difference difference;
  EXPECT_TRUE(dtshost::AgreeOn(independent, dtshost::ConversionsReference(),
                               "2000/01/01 12:34:56.78", &difference));
}
#endif

TEST(ReferenceSet, AgreeOnNamesTheDifferenceOfOneText) {
  const Alteration altered{"one text", ResultKind::Number,
                           [](const char* t) { return std::strcmp(t, "!") == 0; },
                           Alteration::kAddOne};
  const ResultSource source{CallAltered, const_cast<Alteration*>(&altered)};
  Difference difference;
  EXPECT_TRUE(dtshost::AgreeOn(source, dtshost::ConversionsReference(), "2000/01/01", &difference));
  ASSERT_FALSE(dtshost::AgreeOn(source, dtshost::ConversionsReference(), "!", &difference));
  EXPECT_EQ(difference.text, "!");
  EXPECT_EQ(difference.first.number, 1);
  EXPECT_EQ(difference.second.number, 0);
}

// A whole walk counts each text that ReferenceSetSize counts, and one whose
// go_on says no stops where it says so.
TEST(ReferenceWalk, CountsTheSetAndStopsWhereToldTo) {
  const ResultSource reference = dtshost::ConversionsReference();
  const dtshost::WalkEnd whole =
      dtshost::WalkReferenceSet(reference, reference, dtshost::ReferenceWalk{});
  EXPECT_TRUE(whole.whole);
  EXPECT_EQ(whole.compared, dtshost::ReferenceSetSize());
  EXPECT_GT(whole.compared, 4'000'000u);  // 11,000 years of 12 months of 32 days, and more

  dtshost::ReferenceWalk stopping;
  stopping.go_on = [](void*, std::uint64_t compared) { return compared < 1000; };
  const dtshost::WalkEnd stopped = dtshost::WalkReferenceSet(reference, reference, stopping);
  EXPECT_FALSE(stopped.whole);
  EXPECT_EQ(stopped.compared, 1000u);
}

// The walk says which text it compares, and ReferenceSetText makes that
// text again from what it said, with where it lay: at the first texts,
// which hold every placement, and at texts spread over the whole set. The
// source differs from the reference on the Date of those texts alone.
struct Watching {
  volatile std::uint32_t at_text = 0;
  struct Said {
    std::uint32_t at_text;
    std::string text;
    std::string placement;
  };
  std::vector<Said> said;

  bool Sampled() const { return at_text <= 1000 || at_text % 1'000'003 == 0; }
};

std::int32_t CallDifferingWhereSampled(void* context, ResultKind kind, CallRecords& records) {
  const auto* watching = static_cast<const Watching*>(context);
  const ResultSource reference = dtshost::ConversionsReference();
  const std::int32_t status = reference.call(reference.context, kind, records);
  if (kind == ResultKind::Date && watching->Sampled()) {
    host::WriteU32(records.block, kSlot, host::ReadU32(records.block, kSlot) + 1);
  }
  return status;
}

TEST(ReferenceWalk, SaysItsTextWhichTheSetGivesAgain) {
  Watching watching;
  const ResultSource source{CallDifferingWhereSampled, &watching};
  dtshost::ReferenceWalk walk;
  walk.context = &watching;
  walk.at_text = &watching.at_text;
  walk.differs = [](void* context, const Difference& difference) {
    auto* watching = static_cast<Watching*>(context);
    watching->said.push_back({watching->at_text, difference.text, difference.placement});
  };
  const dtshost::WalkEnd end =
      dtshost::WalkReferenceSet(source, dtshost::ConversionsReference(), walk);
  EXPECT_EQ(watching.at_text, 0u);  // none once the walk has ended
  ASSERT_EQ(watching.said.size(), 1000 + end.compared / 1'000'003);
  bool placed = false;
  for (std::size_t i = 0; i < watching.said.size(); ++i) {
    const Watching::Said& said = watching.said[i];
    if (i < 1000) {
      EXPECT_EQ(said.at_text, i + 1);
    }
    placed |= !said.placement.empty();
    std::string text;
    std::string placement;
    ASSERT_TRUE(dtshost::ReferenceSetText(said.at_text - 1, &text, &placement)) << said.at_text;
    EXPECT_EQ(text, said.text) << said.at_text;
    EXPECT_EQ(placement, said.placement) << said.at_text;
  }
  EXPECT_TRUE(placed);
  std::string text;
  std::string placement;
  EXPECT_FALSE(dtshost::ReferenceSetText(end.compared, &text, &placement));
}

// The dates that a text can write: years -999 to 9999, months 1 to 12,
// days 1 to 32, past each month's end included.
constexpr int kFirstYear = -999;
constexpr int kYears = 9999 - kFirstYear + 1;
constexpr std::size_t kDates = static_cast<std::size_t>(kYears) * 12 * 32;

// The digits of `text` from `at`, `count` of them, as a number; -1 when one is no digit.
int DigitsAt(const char* text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The entry of kDates that "YYYY/MM/DD HH:MM:SS.hh" names when its time is
// one of a day's, 00:00:00.00 to 23:59:59.99; kDates for any other text.
std::size_t DateWithAWholeTime(const char* text) {
  if (std::strlen(text) != 22 || text[4] != '/' || text[7] != '/' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':' || text[19] != '.') {
    return kDates;
  }
  const int year = text[0] == '-' ? -DigitsAt(text, 1, 3) : DigitsAt(text, 0, 4);
  const int month = DigitsAt(text, 5, 2);
  const int day = DigitsAt(text, 8, 2);
  const int hours = DigitsAt(text, 11, 2);
  const int minutes = DigitsAt(text, 14, 2);
  const int seconds = DigitsAt(text, 17, 2);
  if (year < kFirstYear || month < 1 || month > 12 || day < 1 || day > 32 || hours < 0 ||
      hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      DigitsAt(text, 20, 2) < 0) {
    return kDates;
  }
  return (static_cast<std::size_t>(year - kFirstYear) * 12 + static_cast<std::size_t>(month - 1)) *
             32 +
         static_cast<std::size_t>(day - 1);
}

// A source that marks each date whose text it is given with a whole time, and gives nothing.
std::int32_t MarkDates(void* context, ResultKind kind, CallRecords& records) {
  auto* seen = static_cast<std::vector<bool>*>(context);
  const std::size_t date = DateWithAWholeTime(TextOf(records));
  if (kind == ResultKind::Date && date < kDates) (*seen)[date] = true;
  return DTSCONV_NO_ERROR;
}

// Every date that a text can write is in the set with a time of the day
// in its time part, so that each date's DTSToS and DTSToTS results are
// compared on a time that they count, not on one that they refuse.
TEST(ReferenceSet, HoldsEveryDateWithATimeOfTheDay) {
  std::vector<bool> seen(kDates);
  const ResultSource marking{MarkDates, &seen};
  dtshost::WalkReferenceSet(marking, marking, dtshost::ReferenceWalk{});
  std::size_t missing = 0;
  for (std::size_t date = 0; date < kDates; ++date) {
    if (seen[date]) continue;
    if (++missing <= 3) {
      ADD_FAILURE() << "no text with a time of the day for year "
                    << static_cast<int>(date / (12 * 32)) + kFirstYear << ", month "
                    << date / 32 % 12 + 1 << ", day " << date % 32 + 1;
    }
  }
  EXPECT_EQ(missing, 0u);
}

// Every call that differs is handed on, not only the first of each text.
TEST(ReferenceWalk, HandsOnEveryDifference) {
  const Alteration everywhere{"every date", ResultKind::Date, [](const char*) { return true; },
                              Alteration::kAddOne};
  const ResultSource source{CallAltered, const_cast<Alteration*>(&everywhere)};
  std::uint64_t dates = 0;
  dtshost::ReferenceWalk counting;
  counting.context = &dates;
  counting.differs = [](void* context, const Difference& difference) {
    EXPECT_EQ(difference.kind, ResultKind::Date);
    ++*static_cast<std::uint64_t*>(context);
  };
  counting.go_on = [](void*, std::uint64_t compared) { return compared < 20000; };
  const dtshost::WalkEnd end =
      dtshost::WalkReferenceSet(source, dtshost::ConversionsReference(), counting);
  EXPECT_EQ(dates, end.compared);
  EXPECT_EQ(end.compared, 20000u);
}

// A source that gives the reference's results, then writes one byte where
// it must not.
struct Stray {
  const char* what;
  ResultKind kind;
  // The byte written, from the records' block, or from the String buffer
  // that the slot names.
  std::ptrdiff_t offset;
  bool in_string_buffer;
  const char* words;  // what the difference says of it
  // What a walk that is not fenced says of it; empty: it goes unseen there.
  const char* unfenced_words = "";
};

constexpr std::ptrdiff_t kEntryStart = DTSCONV_CALLBLOCK_MIN_SIZE;
constexpr std::ptrdiff_t kBufferStart = kEntryStart + DTSCONV_PARAMENTRY_MIN_SIZE;

const Stray kStrays[] = {
    {"a byte past the Date's slot", ResultKind::Date, kSlot + 4, false,
     "writes into the CallBlock outside its result"},
    {"the CallBlock's first byte", ResultKind::Number, 0, false,
     "writes into the CallBlock outside its result"},
    {"the ParamEntry", ResultKind::Date, kEntryStart + 4, false, "writes into the ParamEntry"},
    {"the String buffer past the NUL", ResultKind::String, 200, true,
     "writes into the String buffer past the NUL of its result"},
    {"a String buffer on a Number call", ResultKind::Number, kBufferStart, false,
     "writes into a String buffer that is not its own"},
    {"the byte before the records", ResultKind::Date, -1, false,
     "writes next to the host's records"},
    {"the byte past the String buffer", ResultKind::String, DTSCONV_STRING_BUFFER_SIZE, true,
     "writes next to the host's records", "writes past the end of the String buffer"},
};

std::int32_t CallStraying(void* context, ResultKind kind, CallRecords& records) {
  const auto* stray = static_cast<const Stray*>(context);
  const ResultSource reference = dtshost::ConversionsReference();
  const std::int32_t status = reference.call(reference.context, kind, records);
  if (kind == stray->kind) {
    // Through the address, as a library would: the byte may lie outside the records.
    const std::uintptr_t base = stray->in_string_buffer
                                    ? host::ReadU32(records.block, kSlot)
                                    : reinterpret_cast<std::uintptr_t>(records.block);
    auto* at = reinterpret_cast<volatile unsigned char*>(base + stray->offset);
    *at = static_cast<unsigned char>(*at ^ 0x5A);
  }
  return status;
}

// What a fenced comparison of the reference with `source` finds on one text.
std::vector<Difference> FencedDifferences(const ResultSource& source) {
  std::vector<Difference> found;
  dtshost::ReferenceWalk fenced;
  fenced.fenced = true;
  fenced.context = &found;
  fenced.differs = [](void* context, const Difference& difference) {
    static_cast<std::vector<Difference>*>(context)->push_back(difference);
  };
  dtshost::CompareOneText(dtshost::ConversionsReference(), source, "2000/01/01 12:34:56.78",
                          fenced);
  return found;
}

class FencedCall : public testing::TestWithParam<Stray> {};

TEST_P(FencedCall, FindsTheStrayWrite) {
  const Stray& stray = GetParam();
  const ResultSource source{CallStraying, const_cast<Stray*>(&stray)};
  const std::vector<Difference> found = FencedDifferences(source);
  ASSERT_EQ(found.size(), 1u) << stray.what;
  EXPECT_EQ(found[0].kind, stray.kind);
  EXPECT_EQ(found[0].first_strays, "");
  EXPECT_EQ(found[0].second_strays, stray.words);
  // The results agree: the write alone makes the difference.
  EXPECT_EQ(found[0].first.status, found[0].second.status);

  // Unfenced, only a write just past the records' own String buffer shows.
  Difference difference;
  const bool agree = dtshost::AgreeOn(dtshost::ConversionsReference(), source,
                                      "2000/01/01 12:34:56.78", &difference, false);
  EXPECT_EQ(agree, *stray.unfenced_words == '\0') << stray.what;
  if (!agree) {
    EXPECT_EQ(difference.first_strays, "");
    EXPECT_EQ(difference.second_strays, stray.unfenced_words);
  }
}

INSTANTIATE_TEST_SUITE_P(EachPlace, FencedCall, testing::ValuesIn(kStrays), CaseName<Stray>);

// The conversions write their results and nothing else, on every text.
TEST(FencedCall, FindsNothingInTheReference) {
  std::uint64_t differences = 0;
  dtshost::ReferenceWalk fenced;
  fenced.fenced = true;
  fenced.context = &differences;
  fenced.differs = [](void* context, const Difference&) {
    ++*static_cast<std::uint64_t*>(context);
  };
  fenced.go_on = [](void*, std::uint64_t compared) { return compared < 300000; };
  dtshost::WalkReferenceSet(dtshost::ConversionsReference(), dtshost::ConversionsReference(),
                            fenced);
  EXPECT_EQ(differences, 0u);
}

// A String call that fills its whole buffer and writes no NUL: no byte of
// the buffer lies past its result, so nothing there is a stray, and a write
// just past the buffer is still seen.
std::int32_t CallFillingTheBuffer(void* context, ResultKind kind, CallRecords& records) {
  const ResultSource reference = dtshost::ConversionsReference();
  const std::int32_t status = reference.call(reference.context, kind, records);
  if (kind == ResultKind::String) {
    auto* buffer =
        reinterpret_cast<char*>(static_cast<std::uintptr_t>(host::ReadU32(records.block, kSlot)));
    std::memset(buffer, 'x', DTSCONV_STRING_BUFFER_SIZE);
    if (*static_cast<const bool*>(context)) buffer[DTSCONV_STRING_BUFFER_SIZE] = 'x';
  }
  return status;
}

TEST(FencedCall, AResultWithoutANulHasNoBytesPastIt) {
  for (bool past_the_buffer : {false, true}) {
    const ResultSource source{CallFillingTheBuffer, &past_the_buffer};
    const std::vector<Difference> found = FencedDifferences(source);
    ASSERT_EQ(found.size(), 1u) << past_the_buffer;
    EXPECT_EQ(found[0].kind, ResultKind::String);
    EXPECT_EQ(found[0].second.text, std::string(DTSCONV_STRING_BUFFER_SIZE, 'x'));
    EXPECT_EQ(found[0].first_strays, "");
    EXPECT_EQ(found[0].second_strays, past_the_buffer ? "writes next to the host's records" : "");
  }
}

}  // namespace
