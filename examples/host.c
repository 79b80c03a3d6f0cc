/* host.c -- the README's example host: the day number of one DateTimeString,
 * through dtsconv.h and the import library that the CMake package names. */
#include <stdio.h>
#include <string.h>

#include "dtsconv.h"

int main(void) {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE] = {0};
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE] = {0};
  const char* text = "2000/01/01 12:34:56.78";
  const void* first = entry;
  int day;

  memcpy(entry + DTSCONV_PARAMENTRY_TEXT, &text, sizeof text);
  memcpy(block + DTSCONV_CALLBLOCK_FIRST_PARAMETER, &first, sizeof first);
  if (DTSToD((struct CallBlock*)block) == DTSCONV_NO_ERROR) {
    memcpy(&day, block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof day);
    printf("%d\n", day); /* 2451544 */
  }
  return 0;
}
