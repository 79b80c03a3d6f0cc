/* manifest_reader.c -- the application manifest of a program as Windows
 * finds it when it starts the program: resource 1 of type RT_MANIFEST,
 * written out as it stands.
 *
 *   manifest_reader FILE */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  HMODULE module;
  HRSRC found;
  HGLOBAL loaded;
  DWORD size;

  if (argc != 2) {
    fprintf(stderr, "usage: manifest_reader FILE\n");
    return 2;
  }
  module = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  /* Both names are resource identifiers already (MAKEINTRESOURCE). */
  found = module == NULL ? NULL
                         : FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  loaded = found == NULL ? NULL : LoadResource(module, found);
  if (loaded == NULL) {
    printf("%s: no manifest\n", argv[1]);
    return 1;
  }
  size = SizeofResource(module, found);
  fwrite(LockResource(loaded), 1, size, stdout);
  return 0;
}
