/* loader.c -- a host that loads dtsconv.dll at run time and finds DTSToD by
 * name: the header alone (dtsconv::dtsconv_header), no import library. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "dtsconv.h"

int main(void) {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE] = {0};
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE] = {0};
  const char* text = "2000/01/01 12:34:56.78";
  const void* first = entry;
  HMODULE library = LoadLibraryA("dtsconv.dll");
  DtsconvEntryPoint to_date;
  int day;

  if (library == NULL) return 1;
  to_date = (DtsconvEntryPoint)(void (*)(void))GetProcAddress(library, "DTSToD");
  if (to_date == NULL) return 1;
  memcpy(entry + DTSCONV_PARAMENTRY_TEXT, &text, sizeof text);
  memcpy(block + DTSCONV_CALLBLOCK_FIRST_PARAMETER, &first, sizeof first);
  if (to_date((struct CallBlock*)block) != DTSCONV_NO_ERROR) return 1;
  memcpy(&day, block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof day);
  printf("%d\n", day);
  return 0;
}
