# check_windows_version.cmake -- the Windows version that a PE file's header
# states is the one its imports need, and its VERSIONINFO is that of the
# release.
#
# cmake -DOBJDUMP=... -DBINARY=file -DREADER=version_reader.exe
#       -DEMULATOR=runner;args -DFILE_VERSION=1.2.3.0 -DVERSION_TEXT=1.2.3[-dev+gHASH]
#       -DPRERELEASE=yes|no -DFILE_TYPE=application|library -DDESCRIPTION=text
#       -DCOPYRIGHT=text
#       -P check_windows_version.cmake
#
# Windows refuses to start a program whose header asks for a later version
# than its own, and it is the header's operating-system and subsystem
# versions that say so. Below, the imports that Windows XP lacks, with the
# version that brought each (Microsoft's documentation, "minimum supported
# client"): those that the mingw-w64 run time, winpthreads, libstdc++ and
# the tool itself call where the target allows. Every other import is taken to be in
# Windows NT 4.0 already, the version that ld writes by default.
cmake_minimum_required(VERSION 3.25)
set(newer_imports
  CancelSynchronousIo=6.0 SetThreadStackGuarantee=6.0
  GetTickCount64=6.0 InitOnceExecuteOnce=6.0 InitOnceBeginInitialize=6.0 InitOnceComplete=6.0
  InitializeConditionVariable=6.0 SleepConditionVariableCS=6.0 SleepConditionVariableSRW=6.0
  WakeConditionVariable=6.0 WakeAllConditionVariable=6.0
  InitializeSRWLock=6.0 AcquireSRWLockExclusive=6.0 AcquireSRWLockShared=6.0
  ReleaseSRWLockExclusive=6.0 ReleaseSRWLockShared=6.0
  TryAcquireSRWLockExclusive=6.1 TryAcquireSRWLockShared=6.1
  GetSystemTimePreciseAsFileTime=6.2)

execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET BINARY FILENAME name)
set(problems "")

# The version that the imports need, and the imports that need it.
set(needed 4.0)
set(reasons "")
foreach(pair IN LISTS newer_imports)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 function)
  list(GET pair 1 version)
  # An import line: "\tvma\thint  Name".
  if(dump MATCHES "\n\t[0-9a-f]+\t +[0-9]+  ${function}\n")
    list(APPEND reasons "${function} (${version})")
    if(version VERSION_GREATER needed)
      set(needed ${version})
    endif()
  endif()
endforeach()

foreach(field OSystem Subsystem)
  if(NOT dump MATCHES "Major${field}Version\t([0-9]+)\nMinor${field}Version\t([0-9]+)\n")
    message(FATAL_ERROR "objdump -p shows no ${field} version for ${name}")
  endif()
  set(stated ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  if(NOT stated VERSION_EQUAL needed)
    string(APPEND problems "${name} states ${field} version ${stated}; its imports need ${needed}: ${reasons}\n")
  endif()
endforeach()

# The version resource, as Windows reads it.
set(numbers ${FILE_VERSION})
cmake_path(GET name STEM stem)
set(expected "signature: feef04bd
file version: ${numbers}
product version: ${numbers}
file type: ${FILE_TYPE}
file system: 32-bit Windows NT
prerelease: ${PRERELEASE}
FileVersion: ${VERSION_TEXT}
ProductVersion: ${VERSION_TEXT}
InternalName: ${stem}
OriginalFilename: ${name}
ProductName: dtsconv
FileDescription: ${DESCRIPTION}
LegalCopyright: ${COPYRIGHT}
")
execute_process(COMMAND ${EMULATOR} ${READER} ${BINARY} OUTPUT_VARIABLE read ERROR_VARIABLE errors)
string(REPLACE "\r\n" "\n" read "${read}")
if(NOT read STREQUAL expected)
  string(APPEND problems "the VERSIONINFO of ${name} reads\n${read}${errors}not\n${expected}")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${name}: Windows ${needed} in its header, as its imports need (${reasons}); VERSIONINFO ${VERSION_TEXT}")
