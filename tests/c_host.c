/* c_host.c -- a host written in C89 against dtsconv.h, calling every export.
 *
 * It is built as C89 with every warning an error, and linked against the
 * import library on Windows (whose symbols carry the stdcall decoration, so
 * a prototype with the wrong convention or argument size does not link) and
 * against the shared object on Linux. It lays out its records by the
 * header's offsets alone, prints each check that fails, and exits with 1
 * when one does. */
#include <stdio.h>
#include <string.h>

#include "dtsconv.h"

static int checks = 0;
static int failures = 0;

static void check(int ok, const char* what) {
  ++checks;
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* The records of one call with one text parameter, and a String buffer
 * followed by guard bytes that the library must not touch. */
struct host_call {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE];
  unsigned char entry[DTSCONV_PARAMENTRY_MIN_SIZE];
  char buffer[DTSCONV_STRING_BUFFER_SIZE];
  char guard[8];
};

static void put_address(unsigned char* record, int offset, const void* address) {
  memcpy(record + offset, &address, sizeof address);
}

static const void* get_address(const void* record, int offset) {
  const void* address;
  memcpy(&address, (const unsigned char*)record + offset, sizeof address);
  return address;
}

/* Fills every byte with 0xA5, then links the first parameter to `text`
 * (none when `text` is 0) and puts the buffer's address in the slot. */
static void lay_out(struct host_call* call, const char* text) {
  memset(call, 0xA5, sizeof *call);
  put_address(call->entry, DTSCONV_PARAMENTRY_NEXT, 0);
  put_address(call->entry, DTSCONV_PARAMENTRY_TEXT, text);
  put_address(call->block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, text != 0 ? call->entry : 0);
  put_address(call->block, DTSCONV_CALLBLOCK_RETURN_SLOT, call->buffer);
}

static int all_bytes_are(const unsigned char* bytes, size_t count, unsigned char value) {
  size_t i;
  for (i = 0; i < count; ++i) {
    if (bytes[i] != value) return 0;
  }
  return 1;
}

static const char kText[] = "2000/01/01 12:34:56.78";

static void check_functions(void) {
  struct host_call call;
  int day;
  double hundredths;
  char long_text[300];

  lay_out(&call, kText);
  check(DTSToD((struct CallBlock*)call.block) == DTSCONV_NO_ERROR, "DTSToD returns NoError");
  memcpy(&day, call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof day);
  check(day == 2451544, "DTSToD gives 2451544 for 2000/01/01");
  check(all_bytes_are(call.block + DTSCONV_CALLBLOCK_RETURN_SLOT + 4, 4, 0xA5),
        "a Date leaves offsets 6 to 9 as they were");

  lay_out(&call, "2000/02/30 00:00:00.00");
  check(DTSToD((struct CallBlock*)call.block) == DTSCONV_NO_ERROR, "DTSToD on 2000/02/30");
  memcpy(&day, call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof day);
  check(day == -1, "DTSToD gives -1 for 2000/02/30");

  lay_out(&call, kText);
  check(DTSToTS((struct CallBlock*)call.block) == DTSCONV_NO_ERROR, "DTSToTS returns NoError");
  check(strcmp(call.buffer, "12:34:56.78") == 0, "DTSToTS writes 12:34:56.78");
  check(get_address(call.block, DTSCONV_CALLBLOCK_RETURN_SLOT) == call.buffer,
        "DTSToTS leaves the buffer's address in the slot");

  memset(long_text, 'x', sizeof long_text - 1);
  long_text[sizeof long_text - 1] = '\0';
  lay_out(&call, long_text);
  check(DTSToTS((struct CallBlock*)call.block) == DTSCONV_NO_ERROR, "DTSToTS on a long text");
  check(strlen(call.buffer) == DTSCONV_STRING_BUFFER_SIZE - 1,
        "a long time part is cut to DTSCONV_STRING_BUFFER_SIZE - 1 characters");
  check(all_bytes_are((const unsigned char*)call.guard, sizeof call.guard, 0xA5),
        "DTSToTS writes nothing past DTSCONV_STRING_BUFFER_SIZE bytes");

  lay_out(&call, kText);
  check(DTSToS((struct CallBlock*)call.block) == DTSCONV_NO_ERROR, "DTSToS returns NoError");
  memcpy(&hundredths, call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof hundredths);
  check(hundredths == 4529678.0, "DTSToS gives 4529678 for 12:34:56.78");
}

static void check_missing_parameter(void) {
  DtsconvEntryPoint entry_points[3];
  int i;
  entry_points[0] = DTSToD;
  entry_points[1] = DTSToTS;
  entry_points[2] = DTSToS;
  for (i = 0; i < 3; ++i) {
    struct host_call call;
    struct host_call before;
    lay_out(&call, 0);
    before = call;
    check(entry_points[i]((struct CallBlock*)call.block) == DTSCONV_PARAMETER_MISSING,
          "an entry point without a first parameter returns ParameterMissing");
    check(memcmp(&call, &before, sizeof call) == 0,
          "an entry point without a first parameter writes nothing");
  }
}

static unsigned short descriptor_size(const struct TableDescriptor* descriptor) {
  unsigned short size;
  memcpy(&size, (const unsigned char*)descriptor + DTSCONV_DESCRIPTOR_SIZE, sizeof size);
  return size;
}

static const char* text_at(const void* list, int index) {
  return (const char*)get_address(list, index * 4);
}

static void check_catalogue(void) {
  static const char* const kSignatures[3] = {
      "Date DTSToDate (String)", "String DTSToTimeString (String)", "Number DTSToSeconds (String)"};
  static const char* const kTemplates[3] = {"DTSToDate (!)", "DTSToTimeString (!)",
                                            "DTSToSeconds (!)"};
  static const char* const kExamples[3] = {"\tDTSToDate (DateTimeString)",
                                           "\tDTSToTimeString (DateTimeString)",
                                           "\tDTSToSeconds (DateTimeString)"};
  DtsconvEntryPoint exported[3];
  const struct TableDescriptor* descriptors[3];
  const unsigned char* definitions;
  const void* templates;
  const void* examples;
  int i;

  exported[0] = DTSToD;
  exported[1] = DTSToTS;
  exported[2] = DTSToS;
  descriptors[0] = UFGetFunctionDefStrings();
  descriptors[1] = UFGetFunctionTemplates();
  descriptors[2] = UFGetFunctionExamples();
  for (i = 0; i < 3; ++i) {
    check(descriptor_size(descriptors[i]) == DTSCONV_DESCRIPTOR_BYTES,
          "a descriptor opens with its own size");
  }
  check(UFGetFunctionDefStrings() == descriptors[0], "the definitions stay where they are");
  definitions = (const unsigned char*)get_address(descriptors[0], DTSCONV_DESCRIPTOR_TABLE);
  templates = get_address(descriptors[1], DTSCONV_DESCRIPTOR_TABLE);
  examples = get_address(descriptors[2], DTSCONV_DESCRIPTOR_TABLE);

  for (i = 0; i < 3; ++i) {
    const unsigned char* definition = definitions + i * DTSCONV_DEFINITION_BYTES;
    const char* signature = (const char*)get_address(definition, DTSCONV_DEFINITION_SIGNATURE);
    DtsconvEntryPoint entry_point;
    unsigned int reserved;
    struct host_call call;
    struct host_call direct;
    memcpy(&entry_point, definition + DTSCONV_DEFINITION_ENTRY_POINT, sizeof entry_point);
    memcpy(&reserved, definition + DTSCONV_DEFINITION_RESERVED, sizeof reserved);
    check(signature != 0 && strcmp(signature, kSignatures[i]) == 0, kSignatures[i]);
    check(entry_point == exported[i], "the catalogue gives the exported entry point");
    check(reserved == 0, "the reserved word is 0");
    check(text_at(templates, i) != 0 && strcmp(text_at(templates, i), kTemplates[i]) == 0,
          kTemplates[i]);
    check(text_at(examples, i) != 0 && strcmp(text_at(examples, i), kExamples[i]) == 0,
          kExamples[i] + 1);

    /* The host evaluates through the catalogue's address: same result. */
    lay_out(&call, kText);
    lay_out(&direct, kText);
    check(entry_point((struct CallBlock*)call.block) == DTSCONV_NO_ERROR &&
              exported[i]((struct CallBlock*)direct.block) == DTSCONV_NO_ERROR,
          "both calls return NoError");
    if (i == 1) {
      check(strcmp(call.buffer, direct.buffer) == 0,
            "the catalogue's DTSToTimeString writes the export's text");
    } else {
      check(memcmp(call.block + DTSCONV_CALLBLOCK_RETURN_SLOT,
                   direct.block + DTSCONV_CALLBLOCK_RETURN_SLOT, 8) == 0,
            "the catalogue's entry point delivers the export's result");
    }
  }
  check(all_bytes_are(definitions + 3 * DTSCONV_DEFINITION_BYTES, DTSCONV_DEFINITION_BYTES, 0),
        "the definitions end with an entry of three 0 words");
  check(text_at(templates, 3) == 0, "the templates end with a 0 address");
  check(text_at(examples, 3) == 0, "the examples end with a 0 address");
}

int main(void) {
  unsigned char error_block[DTSCONV_ERRORBLOCK_MIN_SIZE];
  const unsigned short no_error = DTSCONV_NO_ERROR;
  const char* message;

  check(UFInitialize() == 0, "UFInitialize returns 0");
  check(UFGetVersion() == DTSCONV_INTERFACE_VERSION, "UFGetVersion returns 0x0100");
  UFStartJob(7);
  check_functions();
  check_missing_parameter();
  check_catalogue();
  UFEndJob(7);

  memset(error_block, 0xFF, sizeof error_block);
  memcpy(error_block + DTSCONV_ERRORBLOCK_ERROR_NUMBER, &no_error, sizeof no_error);
  message = UFErrorRecovery((const struct ErrorBlock*)error_block, 12345);
  check(message != 0 && strcmp(message, "No Error.") == 0, "error 0 is \"No Error.\"");
  check(UFTerminate() == 0, "UFTerminate returns 0");

  printf("c_host: %d of %d checks passed\n", checks - failures, checks);
  return failures == 0 ? 0 : 1;
}
