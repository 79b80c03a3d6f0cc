# check_imports.cmake -- the DLL, or dtshost.exe, imports only from the DLLs
# named below, which every Windows has, so it loads with no other DLL beside it.
# cmake -DOBJDUMP=... -DLIBRARY=... -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(imports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: " "" name "${line}")
  list(APPEND imports ${name})
endforeach()
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "unexpected imports: ${imports}")
endif()
if(NOT dump MATCHES "file format pei-i386")
  message(FATAL_ERROR "not a PE32 file for i386")
endif()
message(STATUS "PE32 for i386, imports: ${imports}")
