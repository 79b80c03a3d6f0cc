/* dtsconv.h -- the interface of dtsconv.dll, for the authors of host applications.
 *
 * dtsconv.dll adds three functions on a DateTimeString (such as
 * "2000/01/01 12:34:56.78") to a host application:
 *
 *   DTSToDate        entry point DTSToD   a Date: the day number of the date part
 *   DTSToTimeString  entry point DTSToTS  a String: the text from character 11 on
 *   DTSToSeconds     entry point DTSToS   a Number: the time of day in hundredths
 *
 * The host learns of them through the catalogue (UFGetFunctionDefStrings and
 * friends), and evaluates one by calling its entry point with a CallBlock of
 * its own. The host owns every record and buffer that it passes; the library
 * reads and writes them only during the call and keeps no pointer into them.
 * No export keeps state or depends on an earlier call, and any export may be
 * called from several threads at once, on different records.
 *
 * This header compiles as C89 and later, and as C++. The library is 32-bit
 * code: every address below is 32 bits wide.
 */
#ifndef DTSCONV_H
#define DTSCONV_H

/* ------------------------------------------------------------------------ */
/* Calling convention                                                       */

/* Every export is stdcall: the callee removes its arguments from the stack. */
#if defined(_WIN32)
#define DTSCONV_CALL __stdcall
#elif defined(__GNUC__) && defined(__i386__)
#define DTSCONV_CALL __attribute__((stdcall))
#else
#define DTSCONV_CALL
#endif

/* Calls go through the import library's address table, so that the address
 * of an export taken in the host equals the entry point the catalogue gives.
 * Define DTSCONV_NO_DLLIMPORT to call through the import library's stubs.
 * The library's own build defines DTSCONV_BUILDING_LIBRARY: it compiles
 * against these prototypes, so that the compiler checks each definition
 * against the one documented here, and its exports come from dtsconv.def. */
#if defined(_WIN32) && !defined(DTSCONV_NO_DLLIMPORT) && !defined(DTSCONV_BUILDING_LIBRARY)
#define DTSCONV_IMPORT __declspec(dllimport)
#else
#define DTSCONV_IMPORT
#endif

/* ------------------------------------------------------------------------ */
/* The host's records                                                       */

/* The host lays out its records itself, packed and little-endian, and the
 * library reads and writes only the fields below, where they stand: the
 * fields at offsets 2 and 26 are not aligned to their width, so copy them
 * with memcpy rather than through a cast. Every other byte is the host's. */
struct CallBlock;  /* one call of a function */
struct ParamEntry; /* one parameter of that call */
struct ErrorBlock; /* one question to UFErrorRecovery */

/* CallBlock: at least DTSCONV_CALLBLOCK_MIN_SIZE bytes. */
#define DTSCONV_CALLBLOCK_RETURN_SLOT 2      /* 8 bytes, used by result kind */
#define DTSCONV_CALLBLOCK_FIRST_PARAMETER 26 /* ParamEntry address, 0 for none */
#define DTSCONV_CALLBLOCK_MIN_SIZE 30

/* ParamEntry: at least DTSCONV_PARAMENTRY_MIN_SIZE bytes, one per parameter,
 * linked in the host's order. */
#define DTSCONV_PARAMENTRY_NEXT 2  /* next ParamEntry address, 0 after the last */
#define DTSCONV_PARAMENTRY_TEXT 12 /* address of the NUL-terminated text */
#define DTSCONV_PARAMENTRY_MIN_SIZE 16

/* ErrorBlock: at least DTSCONV_ERRORBLOCK_MIN_SIZE bytes. */
#define DTSCONV_ERRORBLOCK_ERROR_NUMBER 2 /* unsigned 16-bit */
#define DTSCONV_ERRORBLOCK_MIN_SIZE 4

/* The return slot, by the result kind that opens the signature text:
 *   Date    the library writes a signed 32-bit day number at offsets 2 to 5;
 *   Number  the library writes a 64-bit IEEE 754 double at offsets 2 to 9;
 *   String  the host stores at offsets 2 to 5, before the call, the address of
 *           a buffer of DTSCONV_STRING_BUFFER_SIZE bytes; the library writes
 *           the text there, NUL included, and leaves the slot unchanged. */

/* The time part of a DateTimeString starts at this character: the 11
 * characters before it are the date part "yyyy/mm/dd" and one separator. */
#define DTSCONV_TIME_PART_START 11

/* The size of the String buffer, NUL included. The host passes no size: the
 * library writes at most this many bytes, so a longer result is cut to
 * DTSCONV_STRING_BUFFER_SIZE - 1 characters. */
#define DTSCONV_STRING_BUFFER_SIZE 255

/* ------------------------------------------------------------------------ */
/* The catalogue's tables                                                   */

/* A table descriptor, 6 bytes, packed: its own size, then the table. */
struct TableDescriptor;
#define DTSCONV_DESCRIPTOR_SIZE 0  /* unsigned 16-bit, always 6 */
#define DTSCONV_DESCRIPTOR_TABLE 2 /* 32-bit address of the table */
#define DTSCONV_DESCRIPTOR_BYTES 6

/* The definitions table: FunctionDefinitions of DTSCONV_DEFINITION_BYTES,
 * closed by one whose three words are all 0. */
#define DTSCONV_DEFINITION_SIGNATURE 0   /* address of the signature text */
#define DTSCONV_DEFINITION_ENTRY_POINT 4 /* address of the entry point */
#define DTSCONV_DEFINITION_RESERVED 8    /* 32-bit, always 0 */
#define DTSCONV_DEFINITION_BYTES 12

/* The templates and examples tables: 32-bit text addresses, one per
 * function in the order of the definitions, closed by a 0 address. Each
 * example text opens with a TAB (code 9). */

/* ------------------------------------------------------------------------ */
/* Status codes and versions                                                */

/* Returned by every function entry point, as a 32-bit integer. */
#define DTSCONV_NO_ERROR 0
#define DTSCONV_PARAMETER_MISSING 6

/* The interface version that UFGetVersion returns: 1.0. */
#define DTSCONV_INTERFACE_VERSION 0x0100

#ifdef __cplusplus
extern "C" {
#endif

/* A function entry point, as the definitions table gives it. */
typedef int(DTSCONV_CALL* DtsconvEntryPoint)(struct CallBlock* block);

/* ------------------------------------------------------------------------ */
/* Lifecycle                                                                */

/* Start-up. Returns 0. The library needs no start-up: every other export
 * answers alike before this call and after UFTerminate. */
DTSCONV_IMPORT int DTSCONV_CALL UFInitialize(void);

/* Shut-down. Returns 0. */
DTSCONV_IMPORT int DTSCONV_CALL UFTerminate(void);

/* Returns the interface version, DTSCONV_INTERFACE_VERSION (0x0100). */
DTSCONV_IMPORT unsigned short DTSCONV_CALL UFGetVersion(void);

/* The start and the end of a job. `job` is the host's own value, passed on
 * and not kept; neither call changes any result. */
DTSCONV_IMPORT void DTSCONV_CALL UFStartJob(unsigned int job);
DTSCONV_IMPORT void DTSCONV_CALL UFEndJob(unsigned int job);

/* ------------------------------------------------------------------------ */
/* Catalogue                                                                */

/* Each returns the address of a table's descriptor (see above). The
 * descriptors and tables are read-only, the same on every call, and valid
 * until the library is unloaded.
 *
 * UFGetFunctionDefStrings: the definitions, in this order:
 *   "Date DTSToDate (String)"          entry point DTSToD
 *   "String DTSToTimeString (String)"  entry point DTSToTS
 *   "Number DTSToSeconds (String)"     entry point DTSToS
 * A signature is the result kind, the function's name and the parameter
 * kinds; the result kind tells the host how to use the return slot.
 *
 * UFGetFunctionTemplates: "DTSToDate (!)", "DTSToTimeString (!)",
 * "DTSToSeconds (!)".
 *
 * UFGetFunctionExamples: "\tDTSToDate (DateTimeString)",
 * "\tDTSToTimeString (DateTimeString)", "\tDTSToSeconds (DateTimeString)". */
DTSCONV_IMPORT const struct TableDescriptor* DTSCONV_CALL UFGetFunctionDefStrings(void);
DTSCONV_IMPORT const struct TableDescriptor* DTSCONV_CALL UFGetFunctionTemplates(void);
DTSCONV_IMPORT const struct TableDescriptor* DTSCONV_CALL UFGetFunctionExamples(void);

/* The message text for the error number at offset 2 of `block` (the host
 * guide's "Error texts" lists them), DTSCONV_NO_ERROR's included. `unused`
 * is not read. The host must pass the address of an ErrorBlock; the text is
 * read-only and valid until the library is unloaded. Numbers without a
 * message of their own get a text that says so. */
DTSCONV_IMPORT const char* DTSCONV_CALL UFErrorRecovery(const struct ErrorBlock* block,
                                                        unsigned int unused);

/* ------------------------------------------------------------------------ */
/* Function entry points                                                    */

/* Each takes the host's CallBlock and converts the text of its first
 * ParamEntry; later parameters are never read. The host provides a CallBlock
 * whose offset 26 holds the first ParamEntry's address (or 0), and in that
 * entry the address of a NUL-terminated DateTimeString. Text that does not
 * convert is no error: the result is what the text gives, with
 * DTSCONV_NO_ERROR.
 *
 * Returns DTSCONV_NO_ERROR, or DTSCONV_PARAMETER_MISSING when there is no
 * first parameter (or its text address is 0); the return slot and any String
 * buffer then keep their bytes. */

/* DTSToDate: a Date. Reads the date part, characters 0 to 9 ("2000/01/01"),
 * and writes its day number at offsets 2 to 5 as a signed 32-bit integer:
 * 2451544 for 2000-01-01, counted on the Julian calendar up to 1582-10-04
 * and the Gregorian calendar from 1582-10-15 on, one less than the Julian
 * Day Number from year 1 on. A date that the calendar does not have gives -1.
 * Offsets 6 to 9 keep their bytes. */
DTSCONV_IMPORT int DTSCONV_CALL DTSToD(struct CallBlock* block);

/* DTSToTimeString: a String. Before the call the host stores, at offsets 2
 * to 5, the address of a writable buffer of DTSCONV_STRING_BUFFER_SIZE bytes.
 * The library copies the text from character 11 to its end ("12:34:56.78")
 * into that buffer, unexamined, and ends it with a NUL; a text that ends
 * before character 11 gives the empty text. The slot itself is unchanged. */
DTSCONV_IMPORT int DTSCONV_CALL DTSToTS(struct CallBlock* block);

/* DTSToSeconds: a Number. Reads the time part from character 11
 * ("12:34:56.78") and writes hours * 360000 + minutes * 6000 + seconds * 100
 * + hundredths at offsets 2 to 9 as a double: 4529678 for 12:34:56.78. The
 * unit is the hundredth of a second. */
DTSCONV_IMPORT int DTSCONV_CALL DTSToS(struct CallBlock* block);

#ifdef __cplusplus
}
#endif

#endif /* DTSCONV_H */
