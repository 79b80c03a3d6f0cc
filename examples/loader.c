/* loader.c -- an example host that loads dtsconv.dll at run time, reads its
 * catalogue and calls each function it lists on one DateTimeString: the
 * header alone, no import library. Usage: loader [DLL [TEXT]]. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "dtsconv.h"

typedef const struct TableDescriptor*(DTSCONV_CALL* TableExport)(void);
typedef int(DTSCONV_CALL* LifecycleExport)(void);

/* A function pointer of no particular type, which converts to any other. */
typedef void (*AnyFunction)(void);

/* The export NAME of LIBRARY, or NULL; Windows hands every export out as
 * one type of function pointer, which the caller casts to the right one
 * by way of AnyFunction, as compilers accept without a warning. */
static AnyFunction find_export(HMODULE library, const char* name) {
  FARPROC found = GetProcAddress(library, name);
  if (found == NULL) fprintf(stderr, "loader: the library has no export %s\n", name);
  return (AnyFunction)found;
}

/* Calls ENTRY, which the signature SIGNATURE describes, on TEXT, and prints
 * the result by the result kind that opens the signature. */
static int call_function(const char* signature, DtsconvEntryPoint entry, const char* text) {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE];
  unsigned char parameter[DTSCONV_PARAMENTRY_MIN_SIZE];
  char buffer[DTSCONV_STRING_BUFFER_SIZE];
  const void* first = parameter;
  int status;

  memset(block, 0, sizeof block);
  memset(parameter, 0, sizeof parameter);
  memcpy(parameter + DTSCONV_PARAMENTRY_TEXT, &text, sizeof text);
  memcpy(block + DTSCONV_CALLBLOCK_FIRST_PARAMETER, &first, sizeof first);
  if (strncmp(signature, "String ", 7) == 0) {
    char* address = buffer;
    memcpy(block + DTSCONV_CALLBLOCK_RETURN_SLOT, &address, sizeof address);
  }
  status = entry((struct CallBlock*)block);
  if (status != DTSCONV_NO_ERROR) {
    printf("%s: status %d\n", signature, status);
    return 1;
  }
  if (strncmp(signature, "Date ", 5) == 0) {
    int day;
    memcpy(&day, block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof day);
    printf("%s: %d\n", signature, day);
  } else if (strncmp(signature, "Number ", 7) == 0) {
    double number;
    memcpy(&number, block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof number);
    printf("%s: %.15g\n", signature, number);
  } else if (strncmp(signature, "String ", 7) == 0) {
    printf("%s: %s\n", signature, buffer);
  } else {
    printf("%s: a result kind this host does not know\n", signature);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "dtsconv.dll";
  const char* text = argc > 2 ? argv[2] : "2000/01/01 12:34:56.78";
  HMODULE library = LoadLibraryA(path);
  TableExport definitions;
  LifecycleExport initialize;
  LifecycleExport terminate;
  const unsigned char* descriptor;
  const unsigned char* row;
  int failures = 0;

  if (library == NULL) {
    fprintf(stderr, "loader: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return 2;
  }
  definitions = (TableExport)find_export(library, "UFGetFunctionDefStrings");
  initialize = (LifecycleExport)find_export(library, "UFInitialize");
  terminate = (LifecycleExport)find_export(library, "UFTerminate");
  if (definitions == NULL || initialize == NULL || terminate == NULL) return 2;
  initialize();

  /* The descriptor is packed: the table's address stands at offset 2. */
  descriptor = (const unsigned char*)definitions();
  memcpy(&row, descriptor + DTSCONV_DESCRIPTOR_TABLE, sizeof row);
  for (;; row += DTSCONV_DEFINITION_BYTES) {
    const char* signature;
    DtsconvEntryPoint entry;
    memcpy(&signature, row + DTSCONV_DEFINITION_SIGNATURE, sizeof signature);
    memcpy(&entry, row + DTSCONV_DEFINITION_ENTRY_POINT, sizeof entry);
    if (signature == NULL) break;
    failures += call_function(signature, entry, text);
  }

  terminate();
  FreeLibrary(library);
  return failures == 0 ? 0 : 1;
}
