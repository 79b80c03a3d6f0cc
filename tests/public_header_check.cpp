// public_header_check.cpp -- dtsconv.h against the library's own declarations.
//
// The public header and the library's internal headers declare the same
// extern "C" functions. Two declarations of one C function whose types
// differ do not compile, so this file builds only while every prototype of
// the header, its calling convention included, is the library's own. The
// header's constants are pinned to the library's below.
#include <cstddef>
#include <type_traits>

// The library's own declarations carry no dllimport.
#define DTSCONV_NO_DLLIMPORT
#include "include/dtsconv.h"
// After dtsconv.h, so that its prototypes meet the ones the library is built with.
#include "conversions/entry_points.h"
#include "interface/catalogue.h"
#include "interface/lifecycle.h"
#include "interface/records.h"
#include "interface/status.h"

static_assert(DTSCONV_CALLBLOCK_RETURN_SLOT == records::kReturnSlot);
static_assert(DTSCONV_CALLBLOCK_FIRST_PARAMETER == records::kFirstParameter);
static_assert(DTSCONV_CALLBLOCK_MIN_SIZE == records::kFirstParameter + sizeof(void*));
static_assert(DTSCONV_PARAMENTRY_NEXT == records::kNextParameter);
static_assert(DTSCONV_PARAMENTRY_TEXT == records::kParameterText);
static_assert(DTSCONV_PARAMENTRY_MIN_SIZE >= records::kParameterText + sizeof(void*));
static_assert(DTSCONV_ERRORBLOCK_ERROR_NUMBER == records::kErrorNumber);
static_assert(DTSCONV_ERRORBLOCK_MIN_SIZE == records::kErrorNumber + sizeof(std::uint16_t));
static_assert(DTSCONV_STRING_BUFFER_SIZE == records::kStringBufferSize);

static_assert(DTSCONV_DESCRIPTOR_BYTES == sizeof(TableDescriptor));
static_assert(DTSCONV_DESCRIPTOR_SIZE == offsetof(TableDescriptor, size));
static_assert(DTSCONV_DESCRIPTOR_TABLE == offsetof(TableDescriptor, table));
static_assert(DTSCONV_DEFINITION_BYTES == sizeof(FunctionDefinition));
static_assert(DTSCONV_DEFINITION_SIGNATURE == offsetof(FunctionDefinition, signature));
static_assert(DTSCONV_DEFINITION_ENTRY_POINT == offsetof(FunctionDefinition, entry_point));
static_assert(DTSCONV_DEFINITION_RESERVED == offsetof(FunctionDefinition, reserved));
// The catalogue's entry points have the type the header gives hosts.
static_assert(sizeof(DtsconvEntryPoint) == sizeof(FunctionEntryPoint));
static_assert(std::is_same_v<DtsconvEntryPoint, FunctionEntryPoint>);

static_assert(DTSCONV_NO_ERROR == NoError);
static_assert(DTSCONV_PARAMETER_MISSING == ParameterMissing);
static_assert(DTSCONV_INTERFACE_VERSION == kInterfaceVersion);
