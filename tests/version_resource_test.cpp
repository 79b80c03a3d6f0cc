// version_resource_test.cpp -- the VERSIONINFO that Windows shows for dtsconv.dll.
//
// Read back from the loaded DLL through the system's own version API, and
// compared with the version that CMake's project() sets.
#include <windows.h>

#include <string>
#include <vector>

#include "library.h"

namespace {

// The DLL's version resource, read from the file the test loaded.
std::vector<char> VersionResource() {
  EXPECT_TRUE(Library().ok());
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(GetModuleHandleA("dtsconv.dll"), path, sizeof path);
  EXPECT_GT(length, 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  EXPECT_GT(size, 0u) << "no version resource in " << path;
  std::vector<char> data(size);
  EXPECT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
  return data;
}

std::string StringValue(std::vector<char>& resource, const char* name) {
  // The block that the Translation entry names: U.S. English, Unicode.
  const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(resource.data(), query.c_str(), &value, &length) || length == 0) {
    return "(no " + std::string(name) + ")";
  }
  return static_cast<const char*>(value);
}

TEST(VersionResource, NumbersAreTheProjectVersion) {
  std::vector<char> resource = VersionResource();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(resource.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(DTS_TEST_VERSION_MINOR, DTS_TEST_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, DTS_TEST_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

TEST(VersionResource, TextsNameTheFileProductVersionAndLicence) {
  std::vector<char> resource = VersionResource();
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"FileVersion", DTS_TEST_VERSION},
      {"ProductVersion", DTS_TEST_VERSION},
      {"OriginalFilename", "dtsconv.dll"},
      {"ProductName", "dtsconv"},
      {"FileDescription", DTS_TEST_DESCRIPTION},
      {"LegalCopyright", "Copyright (c) 2026 the dtsconv developers. MIT License."},
  };
  for (const auto& c : cases) EXPECT_EQ(StringValue(resource, c.name), c.value) << c.name;
}

}  // namespace
