# check_pe_flags.cmake -- a PE file keeps the protections Windows gives it:
# it may be loaded at any address (DYNAMIC_BASE, with the relocations that
# make that possible), its data is never run (NX_COMPAT), no section is
# both writable and executable, and no structured exception handler of the
# file may run: it is NO_SEH, and it registers none (ld writes no SafeSEH
# table, the other way to name the handlers that may run).
# cmake -DBINARY=file.dll -DOBJDUMP=... -P check_pe_flags.cmake
#
# objdump -p prints the file header's and the optional header's flags by
# name, and the data directories; objdump -h each section's flags, where
# CODE stands for code or executable, and READONLY for not writable.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p -h ${BINARY} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJDUMP} -d ${BINARY} OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
if(NOT dump MATCHES "file format pei-i386" OR NOT dump MATCHES "\nMagic\t+010b\t")
  message(FATAL_ERROR "${BINARY}: not PE32 for i386")
endif()

set(problems "")
if(dump MATCHES "\n\trelocations stripped\n")
  string(APPEND problems "its relocations are stripped (IMAGE_FILE_RELOCS_STRIPPED)\n")
endif()
string(REGEX MATCH "\nDllCharacteristics\t[0-9a-f]+\n(\t+[A-Z_]+\n)*" dll_characteristics "${dump}")
foreach(flag DYNAMIC_BASE NX_COMPAT)
  if(NOT dll_characteristics MATCHES "\t${flag}\n")
    string(APPEND problems "${flag} is not set\n")
  endif()
endforeach()
# A handler is registered by linking a frame into the chain at fs:[0];
# the compilers' handlers are imported (_except_handler3 of msvcrt, ...).
if(NOT dll_characteristics MATCHES "\tNO_SEH\n")
  string(APPEND problems "it is not NO_SEH\n")
endif()
if(code MATCHES "%fs:0x0[,\n]")
  string(APPEND problems "its code reaches the handler chain at fs:[0]\n")
endif()
if(dump MATCHES "\n\t[0-9a-f]+\t +[0-9]+  _*except_handler[0-9]*\n")
  string(APPEND problems "it imports an exception handler\n")
endif()
if(NOT dump MATCHES "\nEntry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory")
  string(APPEND problems "it has no base relocation table\n")
endif()

# "  1 .data  00000028  6f5c4000  6f5c4000  00002e00  2**2\n  CONTENTS, ALLOC, LOAD, DATA"
string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+ +[0-9a-f]+ [^\n]+\n +[^\n]+" sections "${dump}")
set(names "")
foreach(section IN LISTS sections)
  string(REGEX REPLACE "^\n +[0-9]+ ([^ ]+) .*" "\\1" name "${section}")
  list(APPEND names ${name})
  if(section MATCHES "[ ,]CODE(,|$)" AND NOT section MATCHES "[ ,]READONLY(,|$)")
    string(APPEND problems "section ${name} is both writable and executable\n")
  endif()
endforeach()
if(NOT ".reloc" IN_LIST names)
  string(APPEND problems "it has no .reloc section\n")
endif()

# The image version.
if(DEFINED IMAGE_VERSION)
  string(REGEX MATCH "\nMajorImageVersion\t+([0-9]+)\nMinorImageVersion\t+([0-9]+)\n" found "${dump}")
  if(NOT "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" STREQUAL IMAGE_VERSION)
    string(APPEND problems "its image version is ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, not ${IMAGE_VERSION}\n")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${BINARY}:\n${problems}")
endif()
message(STATUS "${BINARY}: DYNAMIC_BASE, NX_COMPAT, NO_SEH and no handler, relocations; no section writable and executable in ${names}")
