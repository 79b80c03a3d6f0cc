// reference_comparison.cpp -- walk the reference set and compare two sources on each text.
//
// The set is walked in a fixed order, the generated texts first and then
// the dates, and each text is handed to both sources through the same
// records, so that the first difference is the same on every run.
#include "reference_comparison.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "date_conversion.h"
#include "dtsconv.h"
#include "guarded_page.h"
#include "time_conversions.h"

namespace dtshost {

using host::CallRecords;
using host::CallResult;
using host::GuardedPage;
using host::LayOut;
using host::PastBufferKept;
using host::ReadU32;
using host::ResultKind;
using host::ResultOf;
using host::SlotDate;
using host::WriteAddress;
using host::WriteU32;

namespace {

constexpr ResultKind kKinds[] = {ResultKind::Date, ResultKind::String, ResultKind::Number};
constexpr std::size_t kSlot = DTSCONV_CALLBLOCK_RETURN_SLOT;

const char* TextOf(const CallRecords& records) {
  return reinterpret_cast<const char*>(
      static_cast<std::uintptr_t>(ReadU32(records.entry, DTSCONV_PARAMENTRY_TEXT)));
}

// The conversions on the text that the records name, each result written
// where the library writes it: the Date and the Number in the slot, the
// String into the buffer whose address the slot holds.
std::int32_t CallConversions(void*, ResultKind kind, CallRecords& records) {
  const char* text = TextOf(records);
  switch (kind) {
    case ResultKind::Date:
      WriteU32(records.block, kSlot,
               static_cast<std::uint32_t>(dtsconv::ScannedDateToDayNumber(text)));
      break;
    case ResultKind::String: {
      auto* buffer =
          reinterpret_cast<char*>(static_cast<std::uintptr_t>(ReadU32(records.block, kSlot)));
      dtsconv::CopyTimeString(text, buffer, DTSCONV_STRING_BUFFER_SIZE);
      break;
    }
    case ResultKind::Number: {
      const double hundredths = dtsconv::ScannedTimeToHundredths(text);
      std::memcpy(records.block + kSlot, &hundredths, sizeof hundredths);
      break;
    }
  }
  return DTSCONV_NO_ERROR;
}

// A mark in the slot or the buffer before each call, so that a source that
// writes no result cannot pass with the result of the text before; and,
// when the walk is fenced, in every byte of the records and their guards.
constexpr unsigned char kUnwritten = 0xA5;

// The records of one call between guard bytes, with a String buffer of
// their own that a fenced String call is given, since the probe's verdict
// follows the records' buffer: what a call writes just before the records
// or past its String buffer lands in a guard.
constexpr std::size_t kGuardBytes = 16;
struct FencedRecords {
  unsigned char before[kGuardBytes];
  CallRecords records;
  char string_buffer[DTSCONV_STRING_BUFFER_SIZE];
  unsigned char after[kGuardBytes];
};

// Where the parts of FencedRecords lie, as offsets from its start. The
// fenced walk copies and compares its bytes after every call, and the parts
// that lie side by side are copied, or compared, as one run: under the
// address sanitizer each memcpy and memcmp is a call that checks its
// ranges, which costs more than the bytes it moves.
constexpr std::size_t kBlockAt = offsetof(FencedRecords, records) + offsetof(CallRecords, block);
constexpr std::size_t kEntryEnd =
    offsetof(FencedRecords, records) + offsetof(CallRecords, entry) + sizeof(CallRecords::entry);
constexpr std::size_t kRecordsBufferEnd =
    offsetof(FencedRecords, records) + offsetof(CallRecords, buffer) + sizeof(CallRecords::buffer);
constexpr std::size_t kStringBufferAt = offsetof(FencedRecords, string_buffer);
constexpr std::size_t kFencedEnd = offsetof(FencedRecords, after) + kGuardBytes;
static_assert(offsetof(FencedRecords, before) + kGuardBytes == kBlockAt);
static_assert(offsetof(CallRecords, block) + sizeof(CallRecords::block) ==
              offsetof(CallRecords, entry));
static_assert(offsetof(CallRecords, entry) + sizeof(CallRecords::entry) ==
              offsetof(CallRecords, buffer));
static_assert(kStringBufferAt + DTSCONV_STRING_BUFFER_SIZE == offsetof(FencedRecords, after));

// The bytes of `fenced` from `offset` on.
unsigned char* BytesOf(FencedRecords& fenced, std::size_t offset) {
  return reinterpret_cast<unsigned char*>(&fenced) + offset;
}
const unsigned char* BytesOf(const FencedRecords& fenced, std::size_t offset) {
  return reinterpret_cast<const unsigned char*>(&fenced) + offset;
}

// The length of the text in a String buffer, or the buffer's size when it
// holds no NUL; 16 bytes at a time, as SlotText looks.
std::size_t TextLength(const char* buffer) {
  constexpr std::size_t kSize = DTSCONV_STRING_BUFFER_SIZE;
  static_assert(kSize >= 16);
  for (std::size_t at = 0;; at += 16) {
    // The last 16 overlap the ones before. Not std::min, which takes its
    // operands by reference: under the address sanitizer `at` would then
    // live in memory, poisoned and checked on each turn.
    const std::size_t from = at < kSize - 16 ? at : kSize - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + from));
    const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    if (nuls != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(nuls)));
    if (from == kSize - 16) return kSize;
  }
}

// The bytes of a String call's result in a String buffer: its text and the
// NUL, or the whole buffer when it holds no NUL.
std::size_t ResultBytes(const char* buffer) {
  return std::min(TextLength(buffer) + 1, std::size_t{DTSCONV_STRING_BUFFER_SIZE});
}

void MarkResult(CallRecords& records, const char* text, ResultKind kind) {
  LayOut(records, text, kind);
  records.broken = 0;
  records.imbalance = 0;
  if (kind == ResultKind::String) {
    records.buffer[0] = static_cast<char>(kUnwritten);
    records.buffer[1] = '\0';
  } else {
    std::memset(records.block + kSlot, kUnwritten, sizeof(double));
  }
}

// Lays out the records for a call; when the walk is fenced, its snapshot
// too, which the records equal before each call (Restore).
void Prepare(FencedRecords& fenced, const char* text, ResultKind kind, FencedRecords* snapshot) {
  CallRecords& records = fenced.records;
  MarkResult(records, text, kind);
  if (snapshot == nullptr) return;
  if (kind == ResultKind::String) {
    WriteAddress(records.block, kSlot, fenced.string_buffer);
    fenced.string_buffer[0] = static_cast<char>(kUnwritten);
    fenced.string_buffer[1] = '\0';
    std::memcpy(snapshot->records.buffer, records.buffer, 2);
    std::memcpy(snapshot->string_buffer, fenced.string_buffer, 2);
  }
  // The same bytes, the records' own addresses included: the CallBlock and
  // the ParamEntry after it.
  std::memcpy(BytesOf(*snapshot, kBlockAt), BytesOf(fenced, kBlockAt), kEntryEnd - kBlockAt);
}

// A fenced String call's result, from its own buffer to the records',
// where the comparison reads it.
void Deliver(FencedRecords& fenced, ResultKind kind) {
  if (kind != ResultKind::String) return;
  const std::size_t written = ResultBytes(fenced.string_buffer);
  std::memcpy(fenced.records.buffer, fenced.string_buffer, written);
}

// The records and their snapshot at the start of a fenced walk: every byte
// marked.
void Fence(FencedRecords& fenced, FencedRecords& snapshot) {
  std::memset(static_cast<void*>(&fenced), kUnwritten, sizeof fenced);
  std::memset(static_cast<void*>(&snapshot), kUnwritten, sizeof snapshot);
}

// The bytes of the return slot that a call writes: the Date, the Number, or
// none for a String, whose slot holds the host's buffer address.
constexpr std::size_t SlotBytesWritten(ResultKind kind) {
  return kind == ResultKind::Date     ? sizeof(std::int32_t)
         : kind == ResultKind::Number ? sizeof(double)
                                      : 0;
}

// Whether bytes [from, to) of `a` and `b` are the same. This runs twice a
// call over most of the String buffer. msvcrt's memcmp goes byte by byte,
// so on Windows the bytes are compared 16 at a time here; elsewhere the C
// library's memcmp is faster, and checked as one access under the address
// sanitizer, where each load of the loop is checked on its own.
bool Same(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t to) {
#if defined(_WIN32)
  std::size_t at = from;
  for (; at + 16 <= to; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
  }
  for (; at < to; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
#else
  return std::memcmp(a + from, b + from, to - from) == 0;
#endif
}

// The places outside its result where a call wrote, one bit each, in the
// order in which StrayWords names them. A mask, not words: the walk looks
// after every call, and words are wanted only for a difference.
enum StrayPlace : unsigned {
  kStrayCallBlock = 1u << 0,
  kStrayParamEntry = 1u << 1,
  kStrayPastNul = 1u << 2,
  kStrayOtherBuffer = 1u << 3,
  kStrayBesideRecords = 1u << 4,
  kStrayPastBuffer = 1u << 5,
};

constexpr const char* kStrayWords[] = {
    "writes into the CallBlock outside its result",
    "writes into the ParamEntry",
    "writes into the String buffer past the NUL of its result",
    "writes into a String buffer that is not its own",
    "writes next to the host's records",
    "writes past the end of the String buffer",
};

// The places of `strays` in words, one after another, in `words`; empty
// when none.
void StrayWords(unsigned strays, std::string& words) {
  words.clear();
  for (std::size_t place = 0; place < std::size(kStrayWords); ++place) {
    if ((strays & (1u << place)) == 0) continue;
    if (!words.empty()) words += ", ";
    words += kStrayWords[place];
  }
}

// Whether a call wrote anywhere that Strays looks: the guard before the
// records, the CallBlock and ParamEntry, the records' String buffer and the
// one given to a String call past its result, and the guard after it.
bool StrayedAnywhere(const FencedRecords& after, const FencedRecords& before, ResultKind kind) {
  const unsigned char* now = BytesOf(after, 0);
  const unsigned char* then = BytesOf(before, 0);
  const std::size_t slot = kBlockAt + kSlot;
  if (!Same(now, then, 0, slot) ||
      !Same(now, then, slot + SlotBytesWritten(kind), kRecordsBufferEnd)) {
    return true;
  }
  const std::size_t given_from = kind == ResultKind::String
                                     ? kStringBufferAt + ResultBytes(after.string_buffer)
                                     : kStringBufferAt;
  return !Same(now, then, given_from, kFencedEnd);
}

// Where a call wrote outside its result, comparing the records after it
// with the ones before; 0 when nowhere.
unsigned Strays(const FencedRecords& after, const FencedRecords& before, ResultKind kind) {
  if (!StrayedAnywhere(after, before, kind)) return 0;
  unsigned strays = 0;
  const CallRecords& now = after.records;
  const CallRecords& then = before.records;
  const std::size_t slot_end = kSlot + SlotBytesWritten(kind);
  if (!Same(now.block, then.block, 0, kSlot) ||
      !Same(now.block, then.block, slot_end, sizeof now.block)) {
    strays |= kStrayCallBlock;
  }
  if (!Same(now.entry, then.entry, 0, sizeof now.entry)) strays |= kStrayParamEntry;
  const auto* given_now = reinterpret_cast<const unsigned char*>(after.string_buffer);
  const auto* given_then = reinterpret_cast<const unsigned char*>(before.string_buffer);
  if (kind == ResultKind::String &&
      !Same(given_now, given_then, ResultBytes(after.string_buffer), sizeof after.string_buffer)) {
    strays |= kStrayPastNul;
  }
  // The records' own buffer is no call's, and so is the one of a String
  // call to a Date or Number call.
  if (!Same(reinterpret_cast<const unsigned char*>(now.buffer),
            reinterpret_cast<const unsigned char*>(then.buffer), 0, sizeof now.buffer) ||
      (kind != ResultKind::String && !Same(given_now, given_then, 0, sizeof after.string_buffer))) {
    strays |= kStrayOtherBuffer;
  }
  if (!Same(after.before, before.before, 0, kGuardBytes) ||
      !Same(after.after, before.after, 0, kGuardBytes)) {
    strays |= kStrayBesideRecords;
  }
  return strays;
}

// Whether a String call of a walk that is not fenced wrote just past its
// buffer, the records' own: kStrayPastBuffer, or 0. The bytes there are
// laid out again for the next call.
unsigned PastBufferStrays(CallRecords& records) {
  if (PastBufferKept(records)) return 0;
  std::memset(records.past_buffer, host::kPastBufferFill, sizeof records.past_buffer);
  return kStrayPastBuffer;
}

// Makes the records after a fenced call their snapshot again: the String
// that it wrote, or everything when it wrote elsewhere too; the slot is
// marked before the next call.
void Restore(FencedRecords& after, const FencedRecords& before, ResultKind kind, bool strayed) {
  if (strayed) {
    std::memcpy(static_cast<void*>(&after), &before, sizeof after);
    return;
  }
  if (kind != ResultKind::String) return;
  const std::size_t written = ResultBytes(after.string_buffer);
  std::memcpy(after.records.buffer, before.records.buffer, written);
  std::memcpy(after.string_buffer, before.string_buffer, written);
}

bool SameResult(const CallRecords& first, const CallRecords& second, ResultKind kind) {
  switch (kind) {
    case ResultKind::Date:
      return SlotDate(first) == SlotDate(second);
    case ResultKind::Number:
      // Bit for bit, so that -0 and 0, or two NaNs, are told apart.
      return std::memcmp(first.block + kSlot, second.block + kSlot, sizeof(double)) == 0;
    case ResultKind::String: {
      // As SlotText reads them, the NUL with the text, or the whole buffer.
      const std::size_t bytes = ResultBytes(first.buffer);
      return bytes == ResultBytes(second.buffer) &&
             std::memcmp(first.buffer, second.buffer, bytes) == 0;
    }
  }
  return false;
}

bool SameCall(const CallResult& a, const CallResult& b) {
  return a.status == b.status && a.date == b.date && a.text == b.text && a.broken == b.broken &&
         a.imbalance == b.imbalance &&
         std::bit_cast<std::uint64_t>(a.number) == std::bit_cast<std::uint64_t>(b.number);
}

struct Comparison {
  const ResultSource& first;
  const ResultSource& second;
  const ReferenceWalk& walk;
  std::uint64_t compared = 0;
  bool stopped = false;
  bool counting = false;  // only count the texts: ReferenceSetSize
  // While counting, the text to find (ReferenceSetText): the one after
  // `wanted` others, kept in `found` and `found_placement`.
  std::uint64_t wanted = UINT64_MAX;
  std::string* found = nullptr;
  std::string* found_placement = nullptr;
  FencedRecords records[2] = {};
  FencedRecords prepared[2] = {};  // the records as laid out, when the walk is fenced
  // What ReportDifference hands on, kept from one difference to the next:
  // a copy that differs on every call would otherwise make its strings
  // anew each time.
  Difference difference = {};
};

void FenceAll(Comparison& c) {
  Fence(c.records[0], c.prepared[0]);
  Fence(c.records[1], c.prepared[1]);
}

// Hands a difference to the walk, the strays in words: out of line, so that
// the comparison of each call, which seldom finds one, keeps a small frame
// with no string in it.
[[gnu::noinline]] void ReportDifference(Comparison& c, ResultKind kind, const char* text,
                                        const char* placement, std::int32_t first_status,
                                        std::int32_t second_status, unsigned first_strays,
                                        unsigned second_strays) {
  Difference& difference = c.difference;
  difference.kind = kind;
  difference.text.assign(text);
  difference.placement.assign(placement);
  difference.first = ResultOf(first_status, c.records[0].records, kind);
  difference.second = ResultOf(second_status, c.records[1].records, kind);
  StrayWords(first_strays, difference.first_strays);
  StrayWords(second_strays, difference.second_strays);
  c.walk.differs(c.walk.context, difference);
}

// Both sources' function of `kind` on `text`, the records then laid out
// again for the next call. What stays the same over the walk is read into
// locals first: each call through a source could change the memory that
// it is read from, as far as the compiler knows.
void CompareCalls(Comparison& c, ResultKind kind, const char* text, const char* placement) {
  const bool fenced = c.walk.fenced;
  const ResultSource first = c.first;
  const ResultSource second = c.second;
  FencedRecords& first_fenced = c.records[0];
  FencedRecords& second_fenced = c.records[1];
  CallRecords& first_records = first_fenced.records;
  CallRecords& second_records = second_fenced.records;
  Prepare(first_fenced, text, kind, fenced ? &c.prepared[0] : nullptr);
  Prepare(second_fenced, text, kind, fenced ? &c.prepared[1] : nullptr);
  const std::int32_t first_status = first.call(first.context, kind, first_records);
  const std::int32_t second_status = second.call(second.context, kind, second_records);
  unsigned first_strays = 0;
  unsigned second_strays = 0;
  if (fenced) {
    first_strays = Strays(first_fenced, c.prepared[0], kind);
    second_strays = Strays(second_fenced, c.prepared[1], kind);
    Deliver(first_fenced, kind);
    Deliver(second_fenced, kind);
  } else if (kind == ResultKind::String) {
    first_strays = PastBufferStrays(first_records);
    second_strays = PastBufferStrays(second_records);
  }
  // A call that broke a rule of the calling convention, or wrote outside
  // its result, differs whatever it gave.
  if ((first_status != second_status || first_records.broken != 0 || second_records.broken != 0 ||
       first_strays != 0 || second_strays != 0 ||
       (first_status == DTSCONV_NO_ERROR && !SameResult(first_records, second_records, kind))) &&
      c.walk.differs != nullptr) {
    ReportDifference(c, kind, text, placement, first_status, second_status, first_strays,
                     second_strays);
  }
  if (fenced) {
    Restore(first_fenced, c.prepared[0], kind, first_strays != 0);
    Restore(second_fenced, c.prepared[1], kind, second_strays != 0);
  }
}

// A text of a walk that only counts: false, the text kept, when it is the
// one wanted. Out of line, as ReportDifference is, for the strings.
[[gnu::noinline]] bool CountText(Comparison& c, const char* text, const char* placement) {
  if (c.compared == c.wanted) {
    *c.found = text;
    *c.found_placement = placement;
    c.stopped = true;
    return false;
  }
  ++c.compared;
  return true;
}

// Both sources on `text`, each function; false when the walk is to stop.
bool Compare(Comparison& c, const char* text, const char* placement) {
  if (c.walk.go_on != nullptr && !c.walk.go_on(c.walk.context, c.compared)) {
    c.stopped = true;
    return false;
  }
  if (c.counting) return CountText(c, text, placement);
  if (c.walk.at_text != nullptr) *c.walk.at_text = static_cast<std::uint32_t>(c.compared + 1);
  for (const ResultKind kind : kKinds) CompareCalls(c, kind, text, placement);
  ++c.compared;
  return true;
}

// The full layout that the fast paths read; a text shorter than this is
// read past its NUL within its page, and byte by byte near a page's end.
constexpr std::size_t kLayoutBytes = 23;

// A generated text in ordinary memory, then with its NUL on the last byte
// before a no-access page, then, when it is short, with its NUL nearer the
// page's start and digits after it up to the layout's end, so that a read
// past the NUL would find more of a text. Without the no-access page (the
// page end check reports that), in ordinary memory alone.
bool CompareEverywhere(Comparison& c, GuardedPage& page, const std::string& text) {
  if (!Compare(c, text.c_str(), "")) return false;
  if (!page.ok()) return true;
  if (!Compare(c, page.PlaceText(text.c_str()), "ending at a page end")) return false;
  const std::size_t size = text.size() + 1;
  return size >= kLayoutBytes || Compare(c, page.PlaceText(text.c_str(), kLayoutBytes - size, "0"),
                                         "before digits that end at a page end");
}

// Well-formed texts at the edges: the first and the last years that four
// characters write, the last Julian date, a year 0 leap day, a common
// century year, signed and out-of-range time fields.
const char* const kBaseTexts[] = {"2000/01/01 12:34:56.78", "1582/10/04 23:59:59.99",
                                  "-999/12/31 -1:-2:-3.-4", "0000/02/29 99:99:99.99",
                                  "2100/02/28 00:00:00.00"};

// Bytes that change how a field is scanned or read: white space, signs,
// digits, the separators, a letter, and bytes above 127.
constexpr char kFieldBytes[] = {' ', '\t', '\r', '+', '-',    '0',    '9',
                                '/', ':',  '.',  'a', '\x80', '\xA0', '\xFF'};

bool CompareGeneratedTexts(Comparison& c) {
  GuardedPage page;
  for (const std::string base : kBaseTexts) {
    const std::size_t length = base.size();
    // Every shorter text, down to the empty one.
    for (std::size_t size = 0; size < length; ++size) {
      if (!CompareEverywhere(c, page, base.substr(0, size))) return false;
    }
    // Every byte in every position, in place of the base's and before it,
    // which shifts the rest by one; and every character left out.
    for (std::size_t at = 0; at <= length; ++at) {
      for (int byte = 1; byte < 256; ++byte) {
        std::string text = base;
        if (at < length) {
          text[at] = static_cast<char>(byte);
          if (!CompareEverywhere(c, page, text)) return false;
          text = base;
        }
        text.insert(at, 1, static_cast<char>(byte));
        if (!CompareEverywhere(c, page, text)) return false;
      }
      if (at < length && !CompareEverywhere(c, page, std::string(base).erase(at, 1))) return false;
    }
    // Two bytes of a field's kinds in any two positions: white space
    // before a sign, a sign before a separator, and so on.
    for (std::size_t first = 0; first < length; ++first) {
      for (std::size_t second = first + 1; second < length; ++second) {
        for (const char a : kFieldBytes) {
          for (const char b : kFieldBytes) {
            std::string text = base;
            text[first] = a;
            text[second] = b;
            if (!Compare(c, text.c_str(), "")) return false;
          }
        }
      }
    }
    // Time parts of every length up to past the String buffer, which cuts
    // the result at 254 characters.
    std::string text = base;
    while (text.size() < DTSCONV_TIME_PART_START + DTSCONV_STRING_BUFFER_SIZE + 2) {
      text += static_cast<char>('0' + text.size() % 10);
      if (!Compare(c, text.c_str(), "")) return false;
    }
  }
  return true;
}

void WriteDigits(unsigned value, char* at, int count) {
  for (int i = count - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Every year from -999 to 9999 as four characters ('-' and three digits
// below 0), every month 01 to 12 and every day 01 to 32 of each: every date
// that a text can write and, past each month's end, the invalid dates next
// to it, with no calendar rule of the tool's own to choose them. Each has a
// well-formed time part, a different one from the text before.
bool CompareDates(Comparison& c) {
  char text[] = "0000/00/00 00:00:00.00";
  constexpr unsigned kHundredthsPerDay = 24 * 60 * 60 * 100;
  unsigned time = 0;
  for (int year = -999; year <= 9999; ++year) {
    if (year < 0) {
      text[0] = '-';
      WriteDigits(static_cast<unsigned>(-year), text + 1, 3);
    } else {
      WriteDigits(static_cast<unsigned>(year), text, 4);
    }
    for (unsigned month = 1; month <= 12; ++month) {
      WriteDigits(month, text + 5, 2);
      for (unsigned day = 1; day <= 32; ++day) {
        WriteDigits(day, text + 8, 2);
        // A step prime to the hundredths of a day spreads the times over the whole day.
        time = (time + 4649) % kHundredthsPerDay;
        WriteDigits(time / 360000, text + 11, 2);
        WriteDigits(time / 6000 % 60, text + 14, 2);
        WriteDigits(time / 100 % 60, text + 17, 2);
        WriteDigits(time % 100, text + 20, 2);
        if (!Compare(c, text, "")) return false;
      }
    }
  }
  return true;
}

// The set's texts counted, the walk making each but comparing none; up to
// the one after `wanted` others, when the set has it, kept in `text` and
// `placement`. Whether that text was found.
bool CountTexts(std::uint64_t wanted, std::uint64_t* compared, std::string* text,
                std::string* placement) {
  const ResultSource none{nullptr, nullptr};
  const ReferenceWalk walk;
  Comparison c{none, none, walk};
  c.counting = true;
  c.wanted = wanted;
  c.found = text;
  c.found_placement = placement;
  if (CompareGeneratedTexts(c)) CompareDates(c);
  *compared = c.compared;
  return c.stopped;
}

}  // namespace

ResultSource ConversionsReference() {
  return {CallConversions, nullptr};
}

WalkEnd WalkReferenceSet(const ResultSource& first, const ResultSource& second,
                         const ReferenceWalk& walk) {
  Comparison c{first, second, walk};
  if (walk.fenced) FenceAll(c);
  if (CompareGeneratedTexts(c)) CompareDates(c);
  if (walk.at_text != nullptr) *walk.at_text = 0;
  return {c.compared, !c.stopped};
}

void CompareOneText(const ResultSource& first, const ResultSource& second, const char* text,
                    const ReferenceWalk& walk) {
  Comparison c{first, second, walk};
  if (walk.fenced) FenceAll(c);
  Compare(c, text, "");
}

std::uint64_t ReferenceSetSize() {
  std::uint64_t compared = 0;
  CountTexts(UINT64_MAX, &compared, nullptr, nullptr);
  return compared;
}

bool ReferenceSetText(std::uint64_t compared, std::string* text, std::string* placement) {
  std::uint64_t counted = 0;
  return CountTexts(compared, &counted, text, placement);
}

namespace {

// The differences of DifferencesOnReferenceSet and AgreeOn.
struct Collected {
  std::size_t most;
  std::vector<Difference> found;
};

void Collect(void* context, const Difference& difference) {
  auto* collected = static_cast<Collected*>(context);
  if (collected->found.size() >= collected->most) return;
  // The set reaches some texts by more than one way, and places them in
  // more than one place: one difference stands for all of them.
  for (const Difference& found : collected->found) {
    if (found.kind == difference.kind && found.text == difference.text &&
        SameCall(found.first, difference.first) && SameCall(found.second, difference.second) &&
        found.first_strays == difference.first_strays &&
        found.second_strays == difference.second_strays) {
      return;
    }
  }
  collected->found.push_back(difference);
}

bool CollectedFewer(void* context, std::uint64_t) {
  const auto* collected = static_cast<const Collected*>(context);
  return collected->found.size() < collected->most;
}

}  // namespace

std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most,
                                                  volatile std::uint32_t* at_text) {
  Collected collected{most, {}};
  WalkReferenceSet(first, second,
                   ReferenceWalk{Collect, CollectedFewer, &collected, false, at_text});
  return std::move(collected.found);
}

bool AgreeOn(const ResultSource& first, const ResultSource& second, const char* text,
             Difference* difference, bool fenced) {
  Collected collected{1, {}};
  CompareOneText(first, second, text, ReferenceWalk{Collect, nullptr, &collected, fenced});
  if (collected.found.empty()) return true;
  *difference = std::move(collected.found.front());
  return false;
}

}  // namespace dtshost
