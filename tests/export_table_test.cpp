// export_table_test.cpp -- the library exports exactly the twelve names, in order.
#include <string>
#include <vector>

#include "library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Ascending byte order of the names, which is also the order of the ordinals.
const std::vector<std::string> kExports = {
    "DTSToD",
    "DTSToS",
    "DTSToTS",
    "UFEndJob",
    "UFErrorRecovery",
    "UFGetFunctionDefStrings",
    "UFGetFunctionExamples",
    "UFGetFunctionTemplates",
    "UFGetVersion",
    "UFInitialize",
    "UFStartJob",
    "UFTerminate",
};

TEST(ExportTable, EveryNameResolves) {
  for (const std::string& name : kExports) EXPECT_NE(Library().Find(name.c_str()), nullptr) << name;
  // No decorated twin: the host finds each export under its plain name only.
  EXPECT_EQ(Library().Find("DTSToD@4"), nullptr);
  EXPECT_EQ(Library().Find("_DTSToD@4"), nullptr);
}

#if defined(_WIN32)
// Read the export directory of the loaded module itself.
TEST(ExportTable, TheModuleExportsTheTwelveNamesWithOrdinalsOneToTwelve) {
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
  ASSERT_EQ(directory->NumberOfFunctions, kExports.size());
  ASSERT_EQ(directory->NumberOfNames, kExports.size());
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  for (std::size_t i = 0; i < kExports.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<const char*>(base + names[i]), kExports[i]);
    const unsigned ordinal = directory->Base + ordinals[i];
    EXPECT_EQ(ordinal, i + 1) << kExports[i];
    EXPECT_EQ(Library().FindOrdinal(ordinal), Library().Find(kExports[i].c_str())) << kExports[i];
  }
}
#endif

}  // namespace
