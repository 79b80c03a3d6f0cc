# check_manifest.cmake -- the application manifest of dtshost.exe, as
# Windows finds it: it runs as the user who starts it (asInvoker), takes
# long paths (longPathAware), names as supported every Windows from the one
# its header asks for, and sets no active code page, since the tool passes
# DateTimeStrings in the system's ANSI code page as a host does.
#
# cmake -DBINARY=dtshost.exe -DREADER=manifest_reader.exe -DOBJDUMP=...
#       -DEMULATOR=runner;args -P check_manifest.cmake
cmake_minimum_required(VERSION 3.25)
# Each version of Windows with the identifier that its manifests use, and
# the version of its header (Microsoft's documentation, "Application
# manifests").
set(supported_os
  6.0=e2011457-1546-43c5-a5fe-008deee3d3f0 6.1=35138b9a-5d96-4fbd-8e2d-a2440225f93a
  6.2=4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 6.3=1f676c76-80e1-4239-95bb-83d0f6d0da78
  10.0=8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)

execute_process(COMMAND ${EMULATOR} ${READER} ${BINARY} OUTPUT_VARIABLE manifest ERROR_VARIABLE errors
                RESULT_VARIABLE status)
cmake_path(GET BINARY FILENAME name)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name}: ${manifest}${errors}")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
if(NOT dump MATCHES "MajorSubsystemVersion\t([0-9]+)\nMinorSubsystemVersion\t([0-9]+)\n")
  message(FATAL_ERROR "objdump -p shows no subsystem version for ${name}")
endif()
set(oldest ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})

set(problems "")
if(NOT manifest MATCHES "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
  string(APPEND problems "it does not run asInvoker\n")
endif()
if(NOT manifest MATCHES "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>")
  string(APPEND problems "it is not longPathAware\n")
endif()
if(manifest MATCHES "<activeCodePage")
  string(APPEND problems "it sets an active code page\n")
endif()
set(named "")
foreach(pair IN LISTS supported_os)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 version)
  list(GET pair 1 id)
  string(FIND "${manifest}" "<supportedOS Id=\"{${id}}\"/>" at)
  if(version VERSION_GREATER_EQUAL oldest AND at LESS 0)
    string(APPEND problems "it does not name Windows ${version} as supported\n")
  elseif(version VERSION_LESS oldest AND at GREATER_EQUAL 0)
    string(APPEND problems "it names Windows ${version}, older than its header's ${oldest}\n")
  elseif(at GREATER_EQUAL 0)
    list(APPEND named ${version})
  endif()
endforeach()
string(REGEX MATCHALL "<supportedOS " all "${manifest}")
list(LENGTH all count)
list(LENGTH named known)
if(NOT count EQUAL known)
  string(APPEND problems "it names ${count} versions, ${known} of them known here\n")
endif()

if(problems)
  message(FATAL_ERROR "the manifest of ${name}:\n${problems}${manifest}")
endif()
message(STATUS "${name}: asInvoker, longPathAware, Windows ${named}, no active code page")
