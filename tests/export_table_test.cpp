// export_table_test.cpp -- the library exports exactly the twelve names, each
// with its fixed ordinal.
#include <cstring>
#include <iterator>

#include "export_list.h"
#include "library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The exports and the ordinals they shipped with: host/export_list.h writes
// them down as released, not derived from the names, so an export added in
// the .def under the next ordinal must be added there too.
const auto& kExports = host::kKnownExports;

TEST(ExportTable, EveryNameResolves) {
  for (const auto& [name, ordinal] : kExports) EXPECT_NE(Library().Find(name), nullptr) << name;
  // No decorated twin: the host finds each export under its plain name only.
  EXPECT_EQ(Library().Find("DTSToD@4"), nullptr);
  EXPECT_EQ(Library().Find("_DTSToD@4"), nullptr);
}

#if defined(_WIN32)
// Read the export directory of the loaded module itself: each name of the
// table, and no other, under its ordinal.
TEST(ExportTable, TheModuleExportsEachNameUnderItsFixedOrdinal) {
  ASSERT_TRUE(Library().ok());
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA("dtsconv.dll"));
  ASSERT_NE(base, nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  ASSERT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  EXPECT_STREQ(reinterpret_cast<const char*>(base + directory->Name), "dtsconv.dll");
  ASSERT_EQ(directory->NumberOfFunctions, std::size(kExports));
  ASSERT_EQ(directory->NumberOfNames, std::size(kExports));
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  for (const auto& [name, ordinal] : kExports) {
    std::size_t found = 0;
    while (found < directory->NumberOfNames &&
           std::strcmp(reinterpret_cast<const char*>(base + names[found]), name) != 0)
      ++found;
    ASSERT_LT(found, directory->NumberOfNames) << name << " is not in the export directory";
    EXPECT_EQ(directory->Base + ordinals[found], ordinal) << name;
    EXPECT_EQ(Library().FindOrdinal(ordinal), Library().Find(name)) << name;
  }
}
#endif

}  // namespace
