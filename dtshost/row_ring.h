// row_ring.h -- the rows of evaluation, from the worker to the tool through memory that both map.
//
// The worker puts each row's cells into the ring as soon as it has them,
// and the tool lays them out. A row in the ring is the tool's even if the
// library then ends the worker at once, by any means: nothing of it waits
// in the worker's own memory. A row is a record: its size (four bytes,
// the whole record, a multiple of four), then each cell as its length (two
// bytes), whether it is plain (one byte) and its bytes. Rows that the
// worker wrote out itself go as one record of bytes, which grows as long as
// row follows row: the tool copies them in one block, not row by row. A
// record never runs past the ring's end: kWrapped there sends the reader to
// its start.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "byte_runs.h"

namespace dtshost {

// The ring's bytes follow its header in the memory that both map; their
// number, a power of two, is the tool's choice (a file's size may be
// limited, ulimit -f, and the ring is a file in memory).
inline constexpr std::size_t kLargestRing = std::size_t{1} << 20;
inline constexpr std::size_t kSmallestRing = std::size_t{4} << 10;

// Whether `bytes` is a ring's size that either side can use: in those
// bounds, and a power of two, as the offsets into the ring are masked.
inline bool RingCapacityUsable(std::size_t bytes) {
  return bytes >= kSmallestRing && bytes <= kLargestRing && (bytes & (bytes - 1)) == 0;
}

// Each count that one side writes lies on a cache line of its own, apart
// from the other's and from the capacity that both read: a line that both
// write would go from one processor to the other on every row.
inline constexpr std::size_t kCacheLine = 64;
// The most columns of an aligned table whose widths the tool gives the
// worker (GiveWidths); a wider table the tool lays out itself.
inline constexpr std::size_t kMostGivenWidths = 16;
struct RowRing {
  alignas(
      kCacheLine) volatile std::uint32_t written;  // bytes of whole records, counted from the first
  alignas(kCacheLine) volatile std::uint32_t consumed;  // bytes that the tool has taken
  // Not 0 while the tool waits long for a frame, not looking at the ring:
  // only then need the worker send one to have rows taken (a frame costs
  // a system call on each side, and under wine a round trip to its server).
  volatile std::uint32_t tool_naps;
  // The bytes that follow, set by the tool before the worker starts.
  alignas(kCacheLine) std::uint32_t capacity;
  // An aligned table's column widths, once the tool has chosen them from
  // the first rows: from then on the worker lays out each row as the tool
  // would have, and the tool copies its bytes, as for CSV. `widths_given`
  // is set after the widths, and stays set.
  alignas(kCacheLine) volatile std::uint32_t widths_given;
  std::uint32_t widths[kMostGivenWidths];
};

inline char* RingBytes(RowRing* ring) {
  return reinterpret_cast<char*>(ring) + sizeof(RowRing);
}

inline constexpr std::uint32_t kWrapped = 0xFFFFFFFF;

// The worker's side of the ring: its own count of the bytes written,
// which it publishes after each row, and the tool's count as it last read
// it, read again only when the ring looks full.
struct RingWriter {
  RowRing* ring;
  std::uint32_t written;
  std::uint32_t consumed;
  std::uint32_t capacity;  // a power of two, as the worker checked when it mapped the ring
  // The record of written rows that the next one may join (PutWrittenRow):
  // where it starts, counted as `written` is, and its bytes; none while
  // `run_open` is false.
  bool run_open = false;
  std::uint32_t run_at = 0;
  std::uint32_t run_bytes = 0;
};

inline RingWriter StartWriting(RowRing* ring) {
  return {ring, ring->written, ring->consumed, ring->capacity};
}

// The first word of a record of written rows, which one side writes while
// the other may read it: whole, in one access, never torn, as the ring's
// counts are (a record starts on a multiple of four bytes).
inline void StoreHead(char* at, std::uint32_t head) {
  *reinterpret_cast<volatile std::uint32_t*>(at) = head;
}
inline std::uint32_t LoadHead(const char* at) {
  return *reinterpret_cast<const volatile std::uint32_t*>(at);
}

// The next record starts on a multiple of four bytes: a record of written
// rows ends where its last row does, and the one after it, if any, follows
// it on the next multiple.
inline std::uint32_t RecordStart(std::uint32_t end) {
  return (end + 3) & ~std::uint32_t{3};
}

// In the tool: gives the worker the `count` widths of an aligned table's
// columns (at most kMostGivenWidths), once they are chosen.
inline void GiveWidths(RowRing* ring, const std::uint32_t* widths, std::size_t count) {
  std::memcpy(ring->widths, widths, count * sizeof *widths);
  std::atomic_thread_fence(std::memory_order_release);
  ring->widths_given = 1;
}

// In the worker: whether the tool has given the widths; then they are in
// `widths`, `count` of them.
inline bool TakeWidths(const RingWriter* writer, std::uint32_t* widths, std::size_t count) {
  if (writer->ring->widths_given == 0) return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  std::memcpy(widths, writer->ring->widths, count * sizeof *widths);
  return true;
}

// In the worker: whether the tool waits for a frame before it looks at the ring again.
inline bool ToolNaps(const RingWriter* writer) {
  return writer->ring->tool_naps != 0;
}

// In the worker: whether the tool has taken every row put so far.
inline bool RingEmpty(RingWriter* writer) {
  writer->consumed = writer->ring->consumed;
  return writer->written == writer->consumed;
}

// In the worker: room for a record of `need` bytes, a multiple of four,
// where the ring's next record goes, its start returned, and in `skip` the
// bytes left at the ring's end to reach it; nullptr when the ring has no
// room for it now (the tool has yet to take what is there) or never will.
inline char* RecordRoom(RingWriter* writer, std::size_t need, std::size_t* skip) {
  const std::size_t kRingBytes = writer->capacity;
  char* const bytes = RingBytes(writer->ring);
  // A new record ends the written rows' record before it, if any.
  if (writer->run_open) {
    writer->run_open = false;
    writer->written = RecordStart(writer->written);
  }
  const std::uint32_t written = writer->written;
  const std::size_t at = written & (kRingBytes - 1);
  *skip = at + need > kRingBytes ? kRingBytes - at : 0;
  if (static_cast<std::uint32_t>(written - writer->consumed) + *skip + need > kRingBytes) {
    writer->consumed = writer->ring->consumed;
    if (static_cast<std::uint32_t>(written - writer->consumed) + *skip + need > kRingBytes) {
      return nullptr;
    }
  }
  if (*skip != 0) std::memcpy(bytes + at, &kWrapped, 4);
  return bytes + ((at + *skip) & (kRingBytes - 1));
}

// In the worker: the record put in RecordRoom's room, `size` bytes, whole
// before the tool may see it.
inline void PublishRecord(RingWriter* writer, std::size_t skip, std::size_t size) {
  std::atomic_thread_fence(std::memory_order_release);
  writer->written = static_cast<std::uint32_t>(writer->written + skip + size);
  writer->ring->written = writer->written;
}

// In the worker: puts one row of cells, at most `room` bytes of them,
// which write(at) writes from `at` on through RecordCells, returning their
// end; false when the ring has no room for it now or never will.
template <typename Write>
inline bool PutCellsRow(RingWriter* writer, std::size_t room, Write write) {
  std::size_t skip = 0;
  char* const record = RecordRoom(writer, (4 + room + 3) & ~std::size_t{3}, &skip);
  if (record == nullptr) return false;
  const std::size_t need =
      (static_cast<std::size_t>(write(record + 4) - record) + 3) & ~std::size_t{3};
  const auto size = static_cast<std::uint32_t>(need);
  std::memcpy(record, &size, 4);
  PublishRecord(writer, skip, need);
  return true;
}

// The cells of a record as RowEvaluator::WriteRow writes them (row_evaluator.h
// says what a sink does): each its length, whether it is plain, its bytes.
struct RecordCells {
  static char* Closed(char* opened, char* end, bool plain) {
    const auto length = static_cast<std::uint16_t>(end - opened);
    std::memcpy(opened - 3, &length, 2);
    opened[-1] = static_cast<char>(plain);
    return end;
  }
  static char* Text(char* at, std::string_view text) {
    return Closed(at + 3, CopyRun(text.data(), text.size(), at + 3), false);
  }
  static char* Open(char* at) { return at + 3; }
  static char* Close(char* opened, char* end) { return Closed(opened, end, true); }
  static char* Finish(char* at) { return at; }
};

// Rows that the worker wrote out itself, as the tool would have, so that
// the tool copies their bytes and lays out nothing: their record's first
// word is kWrittenRow and the bytes' count, then the bytes. For rows whose
// layout does not depend on the rows before them: CSV, and an aligned
// table once its widths are given. Each row that follows joins the record,
// its count raised before the row is published; the record ends where a
// row does not fit before the ring's end, in the ring's room or in a
// quarter of the ring, or where a record of another kind follows. The tool
// copies a record's bytes as they come, and knows that the record ended
// when bytes were published past it; until then it gives back no room
// from the record's first word on, which it reads again, and which the
// worker would otherwise write anew once round the ring. A record is kept
// to a quarter of the ring so that the room before it, all given back,
// holds the record that ends it.
inline constexpr std::uint32_t kWrittenRow = 0x80000000;

// In the worker: puts a row of at most `room` bytes, which write(at) writes
// from `at` on, returning their end; false when the ring has no room for it
// now or never will.
template <typename Write>
inline bool PutWrittenRow(RingWriter* writer, std::size_t room, Write write) {
  char* const bytes = RingBytes(writer->ring);
  // Where the record's bytes end, from its start: `written` masked would
  // be 0 for a record that reaches the ring's end.
  const std::size_t run = writer->run_at & (writer->capacity - 1);
  const std::size_t at = run + 4 + writer->run_bytes;
  if (writer->run_open && at + room <= writer->capacity &&
      writer->run_bytes + room <= writer->capacity / 4) {
    bool fits =
        static_cast<std::uint32_t>(writer->written - writer->consumed) + room <= writer->capacity;
    if (!fits) {
      writer->consumed = writer->ring->consumed;
      fits =
          static_cast<std::uint32_t>(writer->written - writer->consumed) + room <= writer->capacity;
    }
    if (fits) {
      const auto size = static_cast<std::uint32_t>(write(bytes + at) - (bytes + at));
      writer->run_bytes += size;
      StoreHead(bytes + run, kWrittenRow | writer->run_bytes);
      PublishRecord(writer, 0, size);
      return true;
    }
  }
  std::size_t skip = 0;
  char* const record = RecordRoom(writer, RecordStart(static_cast<std::uint32_t>(4 + room)), &skip);
  if (record == nullptr) return false;
  const auto size = static_cast<std::uint32_t>(write(record + 4) - (record + 4));
  StoreHead(record, kWrittenRow | size);
  writer->run_open = true;
  writer->run_at = static_cast<std::uint32_t>(writer->written + skip);
  writer->run_bytes = size;
  PublishRecord(writer, skip, 4 + size);
  return true;
}

// The tool's own note of where it is in the ring, kept from one taking to
// the next: inside a record of written rows, which may yet grow, or not.
struct RingReader {
  bool in_run = false;
  std::uint32_t run_at = 0;  // the record's start, counted as `written` is
  std::uint32_t taken = 0;   // and the bytes taken up to, counted so too
};

// In the tool: hands each row put so far to on_row(cells, plain), `count`
// cells each, or, for rows written out, their bytes so far to
// on_written(bytes), and frees their room; `reader` is where the last
// taking left off. A record that does not make sense (the library may
// write anywhere in the worker) ends the taking: what came before it is
// kept.
template <typename OnRow, typename OnWritten>
void TakeRows(RowRing* ring, RingReader* reader, std::size_t count, OnRow on_row,
              OnWritten on_written) {
  // A row's cells: on the stack for a row as long as any that the tool
  // evaluates with each function once.
  constexpr std::size_t kCellsOnStack = 16;
  std::string_view cells_on_stack[kCellsOnStack];
  bool plain_on_stack[kCellsOnStack];
  std::vector<std::string_view> cell_list(count > kCellsOnStack ? count : 0);
  std::unique_ptr<bool[]> plain_list(count > kCellsOnStack ? new bool[count] : nullptr);
  std::string_view* const cells = count > kCellsOnStack ? cell_list.data() : cells_on_stack;
  bool* const plain = count > kCellsOnStack ? plain_list.get() : plain_on_stack;
  const std::size_t kRingBytes = ring->capacity;
  const char* const bytes = RingBytes(ring);
  if (!RingCapacityUsable(kRingBytes)) return;
  // The counts are read and written once a batch, not once a row: the
  // worker writes its count on every row.
  std::uint32_t consumed = reader->in_run ? reader->taken : ring->consumed;
  const auto give_back = [ring, reader, &consumed] {
    reader->taken = consumed;
    ring->consumed = reader->in_run ? reader->run_at : consumed;
  };
  for (;;) {
    const std::uint32_t written = ring->written;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (consumed == written) return give_back();
    while (consumed != written) {
      if (reader->in_run) {
        // The record's count is read after `written`, so it holds at
        // least the bytes published: those past them are for a later
        // taking, and none past where the tool is, while bytes were
        // published after it, says that the record ended there.
        const std::size_t run = reader->run_at & (kRingBytes - 1);
        const std::uint32_t head = LoadHead(bytes + run);
        const std::uint32_t length = head & ~kWrittenRow;
        const auto taken = static_cast<std::uint32_t>(consumed - reader->run_at - 4);
        if ((head & kWrittenRow) == 0 || length > kRingBytes - run - 4 || length < taken) {
          return give_back();
        }
        const std::uint32_t left = written - consumed;
        if (length == taken) {
          reader->in_run = false;
          const std::uint32_t next = RecordStart(consumed);
          if (next - consumed >= left) return give_back();
          consumed = next;
          continue;
        }
        const std::uint32_t now = length - taken < left ? length - taken : left;
        on_written(std::string_view(bytes + run + 4 + taken, now));
        consumed = static_cast<std::uint32_t>(consumed + now);
        continue;
      }
      const std::size_t at = consumed & (kRingBytes - 1);
      std::uint32_t size = 0;
      std::memcpy(&size, bytes + at, 4);
      if (size == kWrapped) {
        consumed = static_cast<std::uint32_t>(consumed + (kRingBytes - at));
        continue;
      }
      if ((size & kWrittenRow) != 0) {
        if (static_cast<std::uint32_t>(written - consumed) < 4) return give_back();
        reader->in_run = true;
        reader->run_at = consumed;
        consumed = static_cast<std::uint32_t>(consumed + 4);
        continue;
      }
      if (size < 4 || size % 4 != 0 || size > kRingBytes - at ||
          size > static_cast<std::uint32_t>(written - consumed)) {
        return give_back();
      }
      const char* from = bytes + at + 4;
      const char* const end = bytes + at + size;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t length = 0;
        if (end - from < 3) return give_back();
        std::memcpy(&length, from, 2);
        if (end - from - 3 < length) return give_back();
        plain[i] = from[2] != 0;
        cells[i] = {from + 3, length};
        from += 3 + length;
      }
      on_row(static_cast<const std::string_view*>(cells), static_cast<const bool*>(plain));
      consumed = static_cast<std::uint32_t>(consumed + size);
    }
    give_back();
  }
}

}  // namespace dtshost
