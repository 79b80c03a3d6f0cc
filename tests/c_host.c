/* c_host.c -- a host written in C89 against dtsconv.h that calls every export
 * once and checks the status each returns.
 *
 * Its job is to show that such a host compiles, links and calls: it is built
 * as C89 with every warning an error, and linked against the import library
 * on Windows (whose symbols carry the stdcall decoration, so a prototype with
 * the wrong convention or argument size does not link) and against the
 * shared object on Linux. What the calls give is checked by catalogue_test,
 * time_functions_test, date_function_test and dtshost --check. */
#include <stdio.h>
#include <string.h>

#include "dtsconv.h"

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* The records of one call on `text`, laid out by the header's offsets. */
struct host_call {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE];
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE];
  char buffer[DTSCONV_STRING_BUFFER_SIZE];
};

static struct CallBlock* lay_out(struct host_call* call, const char* text) {
  const void* entry = call->entry;
  const void* buffer = call->buffer;
  memset(call, 0, sizeof *call);
  memcpy(call->entry + DTSCONV_PARAMENTRY_TEXT, &text, sizeof text);
  memcpy(call->block + DTSCONV_CALLBLOCK_FIRST_PARAMETER, &entry, sizeof entry);
  memcpy(call->block + DTSCONV_CALLBLOCK_RETURN_SLOT, &buffer, sizeof buffer);
  return (struct CallBlock*)call->block;
}

int main(void) {
  static const char text[] = "2000/01/01 12:34:56.78";
  struct host_call call;
  unsigned char error_block[DTSCONV_ERRORBLOCK_MIN_SIZE] = {0};

  check(UFInitialize() == 0, "UFInitialize returns 0");
  check(UFGetVersion() == DTSCONV_INTERFACE_VERSION, "UFGetVersion");
  UFStartJob(7);
  check(DTSToD(lay_out(&call, text)) == DTSCONV_NO_ERROR, "DTSToD returns NoError");
  check(DTSToTS(lay_out(&call, text)) == DTSCONV_NO_ERROR, "DTSToTS returns NoError");
  check(DTSToS(lay_out(&call, text)) == DTSCONV_NO_ERROR, "DTSToS returns NoError");
  check(UFGetFunctionDefStrings() != 0, "UFGetFunctionDefStrings gives a descriptor");
  check(UFGetFunctionTemplates() != 0, "UFGetFunctionTemplates gives a descriptor");
  check(UFGetFunctionExamples() != 0, "UFGetFunctionExamples gives a descriptor");
  UFEndJob(7);
  check(UFErrorRecovery((const struct ErrorBlock*)error_block, 0) != 0,
        "UFErrorRecovery gives a text");
  check(UFTerminate() == 0, "UFTerminate returns 0");

  printf("c_host: %s\n", failures == 0 ? "every export called" : "an export failed");
  return failures == 0 ? 0 : 1;
}
