# check_consumer.cmake -- a host project finds the package, unpacked from the
# ZIP into a folder of its own, and builds the package's examples project; with find_package(dtsconv 1.0 CONFIG
# REQUIRED), builds against dtsconv::dtsconv under the same toolchain file,
# and its program runs with the DLL that the package names copied beside it,
# as does its loader, built with dtsconv::dtsconv_header alone, which calls
# each function of the catalogue. A request for RELEASE finds the package
# only if it is that release, not a pre-release of it.
# Without its import library or dtsconv.h, the package is not found.
#
# cmake -DPACKAGE=dir/dtsconv-VERSION-win32 -DDLL=built-dll
#       -DIMPORT_LIBRARY=path-below-prefix -DDOCDIR=path-below-prefix -DSOURCE=source-dir -DWORK=dir
#       -DTOOLCHAIN=file -DGENERATOR=... -DMAKE_PROGRAM=...
#       -DEMULATOR=runner;args -DRELEASE=X.Y.Z -DPRERELEASE=TRUE|FALSE
#       -P check_consumer.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE}.zip WORKING_DIRECTORY ${WORK}
                COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET PACKAGE FILENAME prefix)
set(prefix ${WORK}/${prefix})
set(configure ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    -DDTS_RELEASE=${RELEASE} -DDTS_PRERELEASE=${PRERELEASE} -DDTS_EXAMPLES=${prefix}/${DOCDIR}/examples)

execute_process(COMMAND ${configure} -B ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/build/examples/dtsconv.dll ${DLL}
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the DLL beside the consumer is not the one built")
endif()
execute_process(COMMAND ${EMULATOR} ${WORK}/build/examples/host.exe RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "2451544\n")
  message(FATAL_ERROR "the consumer exited with ${status} and printed '${printed}', not 2451544\n${errors}")
endif()
set(catalogue "Date DTSToDate (String): 2451544
String DTSToTimeString (String): 12:34:56.78
Number DTSToSeconds (String): 4529678
")
execute_process(COMMAND ${EMULATOR} ${WORK}/build/examples/loader.exe RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors TIMEOUT 60)
string(REPLACE "\r\n" "\n" printed "${printed}")
if(NOT status EQUAL 0 OR NOT printed STREQUAL catalogue)
  message(FATAL_ERROR "the loader exited with ${status} and printed\n${printed}not\n${catalogue}${errors}")
endif()
message(STATUS "the consumer found dtsconv, built against it and printed 2451544; the loader called each function")

# Without one of its files, the package is not found, and the message names
# the file: each time in a fresh copy of the package.
foreach(missing ${IMPORT_LIBRARY} include/dtsconv.h)
  cmake_path(GET missing FILENAME name)
  set(copy ${WORK}/without-${name})
  file(MAKE_DIRECTORY ${copy})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE}.zip WORKING_DIRECTORY ${copy}
                  COMMAND_ERROR_IS_FATAL ANY)
  cmake_path(GET PACKAGE FILENAME top)
  file(REMOVE ${copy}/${top}/${missing})
  string(REPLACE "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_PREFIX_PATH=${copy}/${top}" without "${configure}")
  execute_process(COMMAND ${without} -B ${copy}/build RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0 OR NOT errors MATCHES "${name}")
    message(FATAL_ERROR "without ${missing}, configuring the consumer exited with ${status}:\n${errors}")
  endif()
  message(STATUS "without ${missing}, find_package(dtsconv) fails")
endforeach()
