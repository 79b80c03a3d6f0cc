# pe_checksum.cmake -- the checksum of a PE file's optional header, written
# in place or checked. llvm-objcopy, which takes the debug sections out of
# the binaries after lld has linked them, leaves the field 0, and GNU ld
# never writes it; no tool of the toolchain computes it, so this does, as
# Windows' CheckSumMappedFile does: the 16-bit little-endian words of the
# file, the field itself read as 0, added with end-around carry, plus the
# file's length.
#
# cmake -DBINARY=file [-DCHECK=ON] -P pe_checksum.cmake
#   CHECK: compare with the checksum in the file instead of writing it.
cmake_minimum_required(VERSION 3.25)
file(SIZE ${BINARY} size)
file(READ ${BINARY} pe_offset OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "^(..)(..)(..)(..)$" "0x\\4\\3\\2\\1" pe_offset ${pe_offset})
math(EXPR field "${pe_offset} + 88")
file(READ ${BINARY} stored OFFSET ${field} LIMIT 4 HEX)

# Chunks of 4 KiB, each summed in one expression: CMake has no loop fast
# enough for a word at a time.
set(sum 0)
set(offset 0)
while(offset LESS size)
  file(READ ${BINARY} chunk OFFSET ${offset} LIMIT 4096 HEX)
  math(EXPR chunk_end "${offset} + 4096")
  if(field GREATER_EQUAL offset AND field LESS chunk_end)
    # The field, 4 bytes on a 4-byte boundary, counts as 0.
    math(EXPR at "(${field} - ${offset}) * 2")
    string(SUBSTRING "${chunk}" 0 ${at} head)
    math(EXPR at "${at} + 8")
    string(SUBSTRING "${chunk}" ${at} -1 tail)
    set(chunk "${head}00000000${tail}")
  endif()
  string(LENGTH "${chunk}" digits)
  math(EXPR odd "${digits} % 4")
  if(odd)
    string(APPEND chunk "00")
  endif()
  string(REGEX REPLACE "(..)(..)" "+0x\\2\\1" terms "${chunk}")
  math(EXPR sum "${sum}${terms}")
  math(EXPR sum "(${sum} & 0xffff) + (${sum} >> 16)")
  set(offset ${chunk_end})
endwhile()
math(EXPR sum "(${sum} & 0xffff) + (${sum} >> 16)")
math(EXPR sum "(${sum} & 0xffff) + (${sum} >> 16)")
math(EXPR checksum "${sum} + ${size}" OUTPUT_FORMAT HEXADECIMAL)

# The four bytes, least significant first.
string(REGEX REPLACE "^0x" "" digits ${checksum})
string(LENGTH "${digits}" length)
while(length LESS 8)
  string(PREPEND digits 0)
  math(EXPR length "${length} + 1")
endwhile()
string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" bytes ${digits})
if(CHECK)
  if(NOT bytes STREQUAL stored)
    message(FATAL_ERROR "${BINARY}: checksum ${stored} in the header (bytes), ${bytes} computed")
  endif()
  message(STATUS "${BINARY}: its header's checksum ${checksum} is the file's")
  return()
endif()
set(escapes "")
foreach(at 0 2 4 6)
  string(SUBSTRING ${bytes} ${at} 2 byte)
  math(EXPR byte "0x${byte}" OUTPUT_FORMAT DECIMAL)
  # printf takes octal escapes.
  set(octal "")
  foreach(shift 6 3 0)
    math(EXPR digit "(${byte} >> ${shift}) & 7")
    string(APPEND octal ${digit})
  endforeach()
  string(APPEND escapes "\\${octal}")
endforeach()
execute_process(COMMAND sh -c "printf '${escapes}' | dd of=\"$0\" bs=1 seek=${field} count=4 conv=notrunc status=none"
                        ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
