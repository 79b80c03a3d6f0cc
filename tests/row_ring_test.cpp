// row_ring_test.cpp -- rows through the row ring, as the worker puts them and the tool takes them.
//
// The ring is of the smallest size, so that its end and its room are met
// often. Rows of cells and rows written out, of many lengths and mixed,
// are put while the ring has room and taken at many points, on one thread
// and on two. The tool must take each row whole and in order, and the
// written rows' bytes as they were written, however a record of them grew
// between two takings.
#include "row_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

using dtshost::RecordCells;
using dtshost::RingReader;
using dtshost::RingWriter;
using dtshost::RowRing;

constexpr std::size_t kCells = 2;

struct alignas(dtshost::kCacheLine) SharedRing {
  RowRing ring;
  char bytes[dtshost::kSmallestRing];
};

// The rows of a run, the same on both sides: row `n` is a row of cells or
// a written row, of a length that the row's number gives.
struct Row {
  bool written;
  std::string text;
};

Row RowNumber(std::uint32_t n) {
  std::uint32_t mixed = n * 2654435761U;
  const bool written = (mixed >> 7) % 3 != 0;
  // Up to some 300 bytes, past an eighth of the ring.
  const std::size_t length = 1 + (mixed >> 11) % 300;
  std::string text = (written ? "W" : "C") + std::to_string(n) + ":";
  while (text.size() < length) text += static_cast<char>('a' + (mixed++ % 26));
  return {written, text + "\n"};
}

// Puts row `n`; false while the ring has no room for it.
bool Put(RingWriter* writer, std::uint32_t n) {
  const Row row = RowNumber(n);
  if (row.written) {
    return dtshost::PutWrittenRow(writer, row.text.size(), [&](char* at) {
      std::memcpy(at, row.text.data(), row.text.size());
      return at + row.text.size();
    });
  }
  // Its text cut in two cells.
  const std::string_view text = row.text;
  const std::size_t half = text.size() / 2;
  return dtshost::PutCellsRow(writer, 3 * kCells + text.size(), [&](char* at) {
    at = RecordCells::Text(at, text.substr(0, half));
    return RecordCells::Text(at, text.substr(half));
  });
}

// What the tool has taken, rows of cells joined again.
void Take(SharedRing* shared, RingReader* reader, std::string* taken) {
  dtshost::TakeRows(
      &shared->ring, reader, kCells,
      [taken](const std::string_view* cells, const bool*) {
        taken->append(cells[0]);
        taken->append(cells[1]);
      },
      [taken](std::string_view bytes) { taken->append(bytes); });
}

std::string AllRows(std::uint32_t count) {
  std::string all;
  for (std::uint32_t n = 0; n < count; ++n) all += RowNumber(n).text;
  return all;
}

TEST(RowRing, GivesEveryRowInOrderWhereverItIsTaken) {
  constexpr std::uint32_t kRows = 20000;
  SharedRing shared{};
  shared.ring.capacity = dtshost::kSmallestRing;
  RingWriter writer = dtshost::StartWriting(&shared.ring);
  RingReader reader;
  std::string taken;
  for (std::uint32_t n = 0; n < kRows; ++n) {
    if (!Put(&writer, n)) {
      Take(&shared, &reader, &taken);
      ASSERT_TRUE(Put(&writer, n)) << "row " << n << " found no room in an emptied ring";
    }
    // Taken now and then besides, in the middle of a record that grows.
    if (n % 7 == 3) Take(&shared, &reader, &taken);
  }
  Take(&shared, &reader, &taken);
  EXPECT_TRUE(taken == AllRows(kRows))
      << "took " << taken.size() << " bytes of " << AllRows(kRows).size();
}

TEST(RowRing, GivesEveryRowInOrderToAnotherThread) {
  constexpr std::uint32_t kRows = 100000;
  SharedRing shared{};
  shared.ring.capacity = dtshost::kSmallestRing;
  const std::string all = AllRows(kRows);
  std::string taken;
  std::thread tool([&] {
    RingReader reader;
    while (taken.size() < all.size()) {
      Take(&shared, &reader, &taken);
      std::this_thread::yield();
    }
  });
  RingWriter writer = dtshost::StartWriting(&shared.ring);
  for (std::uint32_t n = 0; n < kRows; ++n) {
    while (!Put(&writer, n)) std::this_thread::yield();
  }
  tool.join();
  EXPECT_TRUE(taken == all) << "took " << taken.size() << " bytes of " << all.size();
}

}  // namespace
