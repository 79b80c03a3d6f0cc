// record_discipline.cpp -- judge a call of an entry point by the bytes around and inside its
// records.
#include "record_discipline.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Each record's bytes and the canaries around it hold a fill of its own,
// so that a copy of one record's bytes into another shows too.
constexpr std::size_t kGuard = 16;
constexpr unsigned char kBlockFill = 0xA5;
constexpr unsigned char kEntryFill = 0x5A;
constexpr unsigned char kBufferFill = '#';

template <std::size_t N>
struct Fenced {
  unsigned char before[kGuard];
  unsigned char bytes[N];
  unsigned char after[kGuard];
};

// Whether the canaries around the record hold `fill`.
template <std::size_t N>
bool FenceIntact(const Fenced<N>& record, unsigned char fill) {
  const auto is_fill = [fill](unsigned char byte) { return byte == fill; };
  return std::all_of(record.before, record.before + kGuard, is_fill) &&
         std::all_of(record.after, record.after + kGuard, is_fill);
}

// Whether the record's bytes from `from` on hold `fill`.
template <std::size_t N>
bool BytesIntact(const Fenced<N>& record, unsigned char fill, std::size_t from = 0) {
  return std::all_of(record.bytes + std::min(from, N), record.bytes + N,
                     [fill](unsigned char byte) { return byte == fill; });
}

// The bytes of the return slot that a call writes: the Date, the Number, or
// none for a String, whose slot holds the host's buffer address.
constexpr std::size_t SlotBytesWritten(ResultKind kind) {
  return kind == ResultKind::Date     ? sizeof(std::int32_t)
         : kind == ResultKind::Number ? sizeof(double)
                                      : 0;
}

}  // namespace

std::string RecordDisciplineBreak(const char* name, ResultKind kind, const char* text,
                                  FencedEntryCall call, void* context) {
  Fenced<DTSCONV_CALLBLOCK_MIN_SIZE> block;
  Fenced<DTSCONV_PARAMENTRY_MIN_SIZE> entry;
  Fenced<DTSCONV_STRING_BUFFER_SIZE> buffer;
  std::memset(&block, kBlockFill, sizeof block);
  std::memset(&entry, kEntryFill, sizeof entry);
  std::memset(&buffer, kBufferFill, sizeof buffer);
  WriteAddress(block.bytes, DTSCONV_CALLBLOCK_FIRST_PARAMETER, entry.bytes);
  WriteAddress(entry.bytes, DTSCONV_PARAMENTRY_NEXT, nullptr);
  WriteAddress(entry.bytes, DTSCONV_PARAMENTRY_TEXT, text);
  if (kind == ResultKind::String) {
    WriteAddress(block.bytes, DTSCONV_CALLBLOCK_RETURN_SLOT, buffer.bytes);
  }
  Fenced<DTSCONV_CALLBLOCK_MIN_SIZE> block_before = block;
  const Fenced<DTSCONV_PARAMENTRY_MIN_SIZE> entry_before = entry;
  const std::string text_before(text);
  call(context, block.bytes);
  const std::string who(name);
  if (text_before != text) return who + " writes into its text";
  if (kind == ResultKind::String &&
      std::memcmp(block.bytes + DTSCONV_CALLBLOCK_RETURN_SLOT,
                  block_before.bytes + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof(std::uint32_t)) != 0) {
    return who + " changes the buffer's address in the return slot";
  }
  // The slot's bytes may change, and only they.
  std::memcpy(block_before.bytes + DTSCONV_CALLBLOCK_RETURN_SLOT,
              block.bytes + DTSCONV_CALLBLOCK_RETURN_SLOT, SlotBytesWritten(kind));
  if (std::memcmp(&block, &block_before, sizeof block) != 0) {
    return who + " writes outside the return slot of the CallBlock";
  }
  if (std::memcmp(&entry, &entry_before, sizeof entry) != 0) {
    return who + " writes into the ParamEntry";
  }
  if (kind != ResultKind::String) {
    return FenceIntact(buffer, kBufferFill) && BytesIntact(buffer, kBufferFill)
               ? std::string()
               : who + " writes into a buffer not its own";
  }
  if (!FenceIntact(buffer, kBufferFill)) return who + " writes outside its buffer";
  const std::size_t length =
      std::strlen(text) > DTSCONV_TIME_PART_START ? std::strlen(text + DTSCONV_TIME_PART_START) : 0;
  const std::size_t kept = std::min(length, std::size_t{DTSCONV_STRING_BUFFER_SIZE - 1});
  const char* time_part = text + std::min(std::strlen(text), std::size_t{DTSCONV_TIME_PART_START});
  if (std::memcmp(buffer.bytes, time_part, kept) != 0 || buffer.bytes[kept] != '\0') {
    return who + " does not give the time part cut to " + std::to_string(kept) +
           " characters and a NUL";
  }
  if (!BytesIntact(buffer, kBufferFill, kept + 1))
    return who + " writes past the NUL of its result";
  return {};
}

}  // namespace host
