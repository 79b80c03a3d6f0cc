/* version_reader.c -- the VERSIONINFO of a file as Windows reads it: its
 * signature, the fixed version numbers, the file type and system, whether
 * the file is marked as a prerelease, and the texts of the U.S. English
 * block in Unicode, one "name: value" line each.
 *
 *   version_reader FILE */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static const char* const kTexts[] = {"FileVersion",      "ProductVersion", "InternalName",
                                     "OriginalFilename", "ProductName",    "FileDescription",
                                     "LegalCopyright"};

static const char* FileType(DWORD type) {
  if (type == VFT_APP) return "application";
  if (type == VFT_DLL) return "library";
  return "other";
}

int main(int argc, char** argv) {
  DWORD ignored = 0;
  DWORD size;
  void* data;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  size_t i;

  if (argc != 2) {
    fprintf(stderr, "usage: version_reader FILE\n");
    return 2;
  }
  size = GetFileVersionInfoSizeA(argv[1], &ignored);
  data = size == 0 ? NULL : malloc(size);
  if (data == NULL || !GetFileVersionInfoA(argv[1], 0, size, data) ||
      !VerQueryValueA(data, "\\", (void**)&fixed, &length) || length != sizeof *fixed) {
    printf("%s: no version resource\n", argv[1]);
    return 1;
  }
  printf("signature: %08lx\n", (unsigned long)fixed->dwSignature);
  printf("file version: %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
         LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
         LOWORD(fixed->dwFileVersionLS));
  printf("product version: %u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
         LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
         LOWORD(fixed->dwProductVersionLS));
  printf("file type: %s\n", FileType(fixed->dwFileType));
  printf("file system: %s\n", fixed->dwFileOS == VOS_NT_WINDOWS32 ? "32-bit Windows NT" : "other");
  printf("prerelease: %s\n",
         fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_PRERELEASE ? "yes" : "no");
  for (i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
    char query[64];
    char* value = NULL;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", kTexts[i]);
    if (!VerQueryValueA(data, query, (void**)&value, &length) || length == 0) value = "(none)";
    printf("%s: %s\n", kTexts[i], value);
  }
  free(data);
  return 0;
}
