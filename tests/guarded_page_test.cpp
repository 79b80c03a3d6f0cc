// guarded_page_test.cpp -- the guarded page itself: a placed text or buffer
// ends at the last byte that may be touched, and the next byte is the first
// of a page that may not be.
//
// The tests of the library lean on this: a read one byte past a text's NUL
// faults only if the NUL is that last byte and the page after it is really
// guarded. The protection is asked of the system, not found by a fault, so
// that these tests need no fault handler.
#include "guarded_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#if !defined(_WIN32)
#include <cstdio>
#endif

namespace {

// What the page that holds `address` allows: "rw", "r", "none", or
// "unmapped".
std::string AccessAt(const void* address) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT) {
    return "unmapped";
  }
  switch (info.Protect) {
    case PAGE_READWRITE:
      return "rw";
    case PAGE_READONLY:
      return "r";
    case PAGE_NOACCESS:
      return "none";
    default:
      return "other " + std::to_string(info.Protect);
  }
#else
  // Each line of the maps: "START-END PERMS ...", in hexadecimal.
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return "unmapped";
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string access = "unmapped";
  unsigned long long start = 0, end = 0;
  char perms[8] = {};
  char rest[4096];
  while (std::fscanf(maps, "%llx-%llx %7s", &start, &end, perms) == 3) {
    if (start <= at && at < end) {
      access = perms[0] == 'r' && perms[1] == 'w'   ? "rw"
               : perms[0] == 'r'                    ? "r"
               : std::strncmp(perms, "---", 3) == 0 ? "none"
                                                    : std::string("other ") + perms;
      break;
    }
    if (std::fgets(rest, sizeof rest, maps) == nullptr) break;  // the rest of the line
  }
  std::fclose(maps);
  return access;
#endif
}

bool AtPageStart(const void* address, std::size_t page) {
  return reinterpret_cast<std::uintptr_t>(address) % page == 0;
}

// For one usable page and for two: the usable bytes may be read and
// written from the first to the last, and the guard, from its first byte
// to its last, may not be touched.
TEST(GuardedPage, TheUsableBytesEndWhereTheGuardBegins) {
  for (const std::size_t pages : {1u, 2u}) {
    host::GuardedPage page(pages);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page.UsableBytes(), pages * page.PageSize());
    const unsigned char* first = page.LastBytes(page.UsableBytes());
    const unsigned char* guard = page.LastBytes(0);
    EXPECT_TRUE(AtPageStart(first, page.PageSize())) << pages;
    EXPECT_EQ(guard - first, static_cast<std::ptrdiff_t>(page.UsableBytes())) << pages;
    EXPECT_EQ(AccessAt(first), "rw") << pages;
    EXPECT_EQ(AccessAt(guard - 1), "rw") << pages;
    EXPECT_EQ(AccessAt(guard), "none") << pages;
    EXPECT_EQ(AccessAt(guard + page.PageSize() - 1), "none") << pages;
  }
}

// `size` bytes of LastBytes end right before the guard.
TEST(GuardedPage, LastBytesEndAtTheGuard) {
  host::GuardedPage page;
  ASSERT_TRUE(page.ok());
  for (const std::size_t size : {1u, 255u, 4096u}) {
    const unsigned char* bytes = page.LastBytes(size);
    EXPECT_EQ(AccessAt(bytes), "rw") << size;
    EXPECT_EQ(AccessAt(bytes + size - 1), "rw") << size;
    EXPECT_EQ(AccessAt(bytes + size), "none") << size;
    EXPECT_TRUE(AtPageStart(bytes + size, page.PageSize())) << size;
  }
}

// A placed text is a copy whose NUL is the last byte that may be read; with
// a gap, the NUL lies that many bytes earlier and the filler, over and
// over, takes the bytes up to the guard.
TEST(GuardedPage, APlacedTextsNulIsTheLastByteBeforeTheGuard) {
  const struct {
    const char* text;
    std::size_t gap;
    const char* filler;
    const char* after_nul;  // the bytes from the NUL's next one to the guard
  } cases[] = {
      {"", 0, "", ""},
      {"2000/01/01 12:34:56.78", 0, "", ""},
      {"2000/01/01", 1, "7", "7"},
      {"2000/01/01", 5, "12", "12121"},
  };
  for (const auto& c : cases) {
    host::GuardedPage page;
    ASSERT_TRUE(page.ok());
    // No gap: the form that most tests use.
    const char* placed =
        c.gap == 0 ? page.PlaceText(c.text) : page.PlaceText(c.text, c.gap, c.filler);
    const std::size_t length = std::strlen(c.text);
    const char* nul = placed + length;
    EXPECT_EQ(std::string(placed, length), c.text);
    EXPECT_EQ(*nul, '\0') << c.text;
    EXPECT_EQ(std::string(nul + 1, c.gap), c.after_nul) << c.text;
    const char* guard = nul + 1 + c.gap;
    EXPECT_EQ(AccessAt(guard - 1), "rw") << c.text;
    EXPECT_EQ(AccessAt(guard), "none") << c.text;
    EXPECT_TRUE(AtPageStart(guard, page.PageSize())) << c.text;
  }
}

}  // namespace
