// reference_comparison.cpp -- walk the reference set and compare two sources on each text.
//
// The set is walked in a fixed order, the generated texts first and then
// the dates, and each text is handed to both sources through the same
// records, so that the first difference is the same on every run.
#include "reference_comparison.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "date_conversion.h"
#include "dtsconv.h"
#include "guarded_page.h"
#include "time_conversions.h"

namespace host {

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
// writes no result cannot pass with the result of the text before.
constexpr unsigned char kUnwritten = 0xA5;

void Prepare(CallRecords& records, const char* text, ResultKind kind) {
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

bool SameResult(const CallRecords& first, const CallRecords& second, ResultKind kind) {
  switch (kind) {
    case ResultKind::Date:
      return SlotDate(first) == SlotDate(second);
    case ResultKind::Number:
      // Bit for bit, so that -0 and 0, or two NaNs, are told apart.
      return std::memcmp(first.block + kSlot, second.block + kSlot, sizeof(double)) == 0;
    case ResultKind::String:
      return SlotText(first) == SlotText(second);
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
  std::size_t most;
  std::vector<Difference> found;
  CallRecords records[2];
  DifferenceFound on_found = nullptr;
  void* context = nullptr;
};

// Both sources on `text`, each function; false once `most` differences are found.
bool Compare(Comparison& c, const char* text, const char* placement) {
  for (const ResultKind kind : kKinds) {
    Prepare(c.records[0], text, kind);
    Prepare(c.records[1], text, kind);
    const std::int32_t first = c.first.call(c.first.context, kind, c.records[0]);
    const std::int32_t second = c.second.call(c.second.context, kind, c.records[1]);
    // A call that broke a rule of the calling convention differs whatever
    // it gave.
    if (first == second && c.records[0].broken == 0 && c.records[1].broken == 0 &&
        (first != DTSCONV_NO_ERROR || SameResult(c.records[0], c.records[1], kind))) {
      continue;
    }
    Difference difference{kind, text, placement, ResultOf(first, c.records[0], kind),
                          ResultOf(second, c.records[1], kind)};
    // The set reaches some texts by more than one way, and places them in
    // more than one place: one difference stands for all of them.
    bool known = false;
    for (const Difference& found : c.found) {
      known = known || (found.kind == kind && found.text == difference.text &&
                        SameCall(found.first, difference.first) &&
                        SameCall(found.second, difference.second));
    }
    if (known) continue;
    c.found.push_back(std::move(difference));
    if (c.on_found != nullptr) c.on_found(c.context, c.found.back());
    if (c.found.size() >= c.most) return false;
  }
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

}  // namespace

ResultSource ConversionsReference() {
  return {CallConversions, nullptr};
}

std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most) {
  return DifferencesOnReferenceSet(first, second, most, nullptr, nullptr);
}

std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most,
                                                  DifferenceFound found, void* context) {
  Comparison c{first, second, most, {}, {}, found, context};
  if (most > 0 && CompareGeneratedTexts(c)) CompareDates(c);
  return c.found;
}

bool AgreeOn(const ResultSource& first, const ResultSource& second, const char* text,
             Difference* difference) {
  Comparison c{first, second, 1, {}, {}};
  Compare(c, text, "");
  if (c.found.empty()) return true;
  *difference = c.found.front();
  return false;
}

}  // namespace host
