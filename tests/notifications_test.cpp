// notifications_test.cpp -- what the notifications check reads: the thread's state, and a DLL's
// entry point and TLS callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_probe.h"
#include "module_notifications.h"
#include "thread_state.h"

#if defined(_WIN32)
#include <windows.h>

#include "loaded_library.h"
#endif

namespace {

using dtshost::ThreadState;

// Each change of the state, and the rule of the probe that it breaks.
TEST(ThreadState, EachChangeBreaksItsRule) {
  const ThreadState start{0x027F, 0x1F80, 0xFFFF, false};
  const struct {
    const char* change;
    ThreadState after;
    std::uint32_t broken;
  } kCases[] = {
      {"nothing", start, 0},
      {"a sticky MXCSR flag alone", {0x027F, 0x1F80 | 0x20, 0xFFFF, false}, 0},
      {"the x87 rounding", {0x0E7F, 0x1F80, 0xFFFF, false}, host::kKeepsControlWord},
      {"the x87 precision", {0x007F, 0x1F80, 0xFFFF, false}, host::kKeepsControlWord},
      {"MXCSR flushing to zero", {0x027F, 0x9FC0, 0xFFFF, false}, host::kKeepsMxcsr},
      {"a value on the x87 stack", {0x027F, 0x1F80, 0x3FFF, false}, host::kEmptiesX87Stack},
      {"the direction flag", {0x027F, 0x1F80, 0xFFFF, true}, host::kClearsDirection},
      {"all of them",
       {0x007F, 0x9FC0, 0x3FFF, true},
       host::kKeepsControlWord | host::kKeepsMxcsr | host::kEmptiesX87Stack |
           host::kClearsDirection},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(dtshost::BrokenStateRules(start, c.after), c.broken) << c.change;
  }
}

// The state read is the thread's own: a control word and an MXCSR set
// here are read back, and putting them back gives the first state again.
TEST(ThreadState, ReadsTheThreadsOwnState) {
  const ThreadState before = dtshost::ReadThreadState();
  EXPECT_EQ(before.x87_tags, 0xFFFF) << "the x87 register stack is empty between calls";
  EXPECT_FALSE(before.direction);
  const std::uint16_t toward_zero = before.control_word | 0x0C00;
  const std::uint32_t flush_to_zero = before.mxcsr | 0x8040;
  asm volatile("fldcw %0" : : "m"(toward_zero));
  asm volatile("ldmxcsr %0" : : "m"(flush_to_zero));
  const ThreadState changed = dtshost::ReadThreadState();
  asm volatile("fldcw %0" : : "m"(before.control_word));
  asm volatile("ldmxcsr %0" : : "m"(before.mxcsr));
  EXPECT_EQ(changed.control_word, toward_zero);
  EXPECT_EQ(changed.mxcsr & 0xFFC0, flush_to_zero & 0xFFC0);
  EXPECT_EQ(dtshost::BrokenStateRules(before, changed),
            host::kKeepsControlWord | host::kKeepsMxcsr);
  EXPECT_EQ(dtshost::BrokenStateRules(before, dtshost::ReadThreadState()), 0u);
}

#if defined(_WIN32)

// A PE image as the loader maps one, in memory of the test's own: the
// headers, an entry point at 0x1000, a TLS directory at 0x1800 whose list
// of two callbacks stands at 0x1900.
struct Image {
  alignas(4096) unsigned char bytes[0x2000] = {};

  IMAGE_DOS_HEADER& dos() { return *reinterpret_cast<IMAGE_DOS_HEADER*>(bytes); }
  IMAGE_NT_HEADERS32& nt() { return *reinterpret_cast<IMAGE_NT_HEADERS32*>(bytes + 0x40); }
  IMAGE_TLS_DIRECTORY32& tls() { return *reinterpret_cast<IMAGE_TLS_DIRECTORY32*>(bytes + 0x1800); }
  DWORD* callbacks() { return reinterpret_cast<DWORD*>(bytes + 0x1900); }
  DWORD At(std::size_t offset) {
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(bytes + offset));
  }

  Image() {
    dos().e_magic = IMAGE_DOS_SIGNATURE;
    dos().e_lfanew = 0x40;
    nt().Signature = IMAGE_NT_SIGNATURE;
    nt().OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    nt().OptionalHeader.SizeOfImage = sizeof bytes;
    nt().OptionalHeader.AddressOfEntryPoint = 0x1000;
    nt().OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS] = {0x1800,
                                                                    sizeof(IMAGE_TLS_DIRECTORY32)};
    tls().AddressOfCallBacks = At(0x1900);
    callbacks()[0] = At(0x1100);
    callbacks()[1] = At(0x1200);
  }
};

// What each image gives: the names found, or the error.
TEST(ModuleNotifications, ReadsTheHeadersOrSaysWhy) {
  const struct {
    const char* image;
    void (*change)(Image&);
    std::vector<std::string> names;
    const char* error;
  } kCases[] = {
      {"whole", [](Image&) {}, {"the entry point", "TLS callback 1", "TLS callback 2"}, ""},
      {"no entry point",
       [](Image& i) { i.nt().OptionalHeader.AddressOfEntryPoint = 0; },
       {"TLS callback 1", "TLS callback 2"},
       ""},
      {"no TLS directory",
       [](Image& i) {
         i.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS] = {0, 0};
       },
       {"the entry point"},
       ""},
      {"fewer directories than the TLS one",
       [](Image& i) { i.nt().OptionalHeader.NumberOfRvaAndSizes = IMAGE_DIRECTORY_ENTRY_TLS; },
       {"the entry point"},
       ""},
      {"an empty list of callbacks",
       [](Image& i) { i.callbacks()[0] = 0; },
       {"the entry point"},
       ""},
      {"no MZ",
       [](Image& i) { i.dos().e_magic = 0; },
       {},
       "no DOS header that leads to PE headers"},
      {"PE headers past the first page",
       [](Image& i) { i.dos().e_lfanew = 0x1000; },
       {},
       "no DOS header that leads to PE headers"},
      {"a 64-bit image",
       [](Image& i) { i.nt().OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC; },
       {},
       "no 32-bit PE headers"},
      {"an entry point past the image",
       [](Image& i) { i.nt().OptionalHeader.AddressOfEntryPoint = 0x2000; },
       {},
       "the entry point lies outside the image"},
      {"a TLS directory past the image",
       [](Image& i) {
         i.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress = 0x1FF0;
       },
       {},
       "the TLS directory lies outside the image"},
      {"a list of callbacks outside the image",
       [](Image& i) { i.tls().AddressOfCallBacks = i.At(0) - 16; },
       {},
       "the list of TLS callbacks runs outside the image"},
      {"a list of callbacks not closed",
       [](Image& i) {
         for (std::size_t n = 0; n < 65; ++n) i.callbacks()[n] = i.At(0x1100);
       },
       {},
       "the list of TLS callbacks is not closed within 64"},
  };
  for (const auto& c : kCases) {
    Image image;
    c.change(image);
    std::vector<dtshost::ModuleNotification> found;
    std::string error;
    const bool read = dtshost::ModuleNotifications(image.bytes, &found, &error);
    EXPECT_EQ(read, c.error[0] == '\0') << c.image;
    EXPECT_EQ(error, c.error) << c.image;
    std::vector<std::string> names;
    for (const auto& notification : found) names.push_back(notification.name);
    if (read) {
      EXPECT_EQ(names, c.names) << c.image;
    }
  }
  // Each function is at its address in the image.
  Image image;
  std::vector<dtshost::ModuleNotification> found;
  std::string error;
  ASSERT_TRUE(dtshost::ModuleNotifications(image.bytes, &found, &error));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].function, image.bytes + 0x1000);
  EXPECT_EQ(found[1].function, image.bytes + 0x1100);
  EXPECT_EQ(found[2].function, image.bytes + 0x1200);
}

// The library as the loader mapped it: its entry point first, inside it.
TEST(ModuleNotifications, FindsTheLibrarysEntryPoint) {
  const host::LoadedLibrary library(host::DefaultLibraryPath());
  ASSERT_TRUE(library.ok()) << library.error();
  std::vector<dtshost::ModuleNotification> found;
  std::string error;
  ASSERT_TRUE(dtshost::ModuleNotifications(library.image(), &found, &error)) << error;
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].name, "the entry point");
  MEMORY_BASIC_INFORMATION region;
  ASSERT_EQ(VirtualQuery(found[0].function, &region, sizeof region), sizeof region);
  EXPECT_EQ(region.AllocationBase, library.image());
}

#endif

}  // namespace
