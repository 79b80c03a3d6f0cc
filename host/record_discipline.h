// record_discipline.h -- one call of an entry point on records fenced by canary bytes, and what it
// wrote where it must not.
//
// A host lays out a CallBlock, a ParamEntry and, for a String, a buffer of
// its own; the library may write the return slot's bytes of its result
// kind (a String's slot holds the host's buffer address, which it must
// leave) and, for a String, the time part cut to 254 characters and a NUL
// in the buffer; nothing else. The tests of the library and dtshost --check
// judge a call by the same rules here.
#pragma once

#include <cstdint>
#include <string>

#include "host_call.h"

namespace host {

// Makes the call: the entry point on `block`, giving its status.
using FencedEntryCall = std::int32_t (*)(void* context, unsigned char* block);

// Lays out the records for `text` and `kind`, each filled with a pattern of
// its own and between canary bytes, has `call` make the call, and gives
// the first rule broken in words that name the entry point `name`, such as
// "DTSToD writes outside the return slot of the CallBlock"; empty when the
// call kept every one.
std::string RecordDisciplineBreak(const char* name, ResultKind kind, const char* text,
                                  FencedEntryCall call, void* context);

}  // namespace host
