# check_consumer.cmake -- a host project finds the package, unpacked from the
# ZIP into a folder of its own, with find_package(dtsconv 1.0 CONFIG
# REQUIRED), builds against dtsconv::dtsconv under the same toolchain file,
# and its program runs with the DLL that the package names copied beside it,
# as does its loader, built with dtsconv::dtsconv_header alone.
# Without its import library, the package is not found.
#
# cmake -DPACKAGE=dir/dtsconv-VERSION-win32 -DDLL=built-dll
#       -DIMPORT_LIBRARY=path-below-prefix -DSOURCE=source-dir -DWORK=dir
#       -DTOOLCHAIN=file -DGENERATOR=... -DMAKE_PROGRAM=...
#       -DEMULATOR=runner;args -P check_consumer.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE}.zip WORKING_DIRECTORY ${WORK}
                COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET PACKAGE FILENAME prefix)
set(prefix ${WORK}/${prefix})
set(configure ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})

execute_process(COMMAND ${configure} -B ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/build/dtsconv.dll ${DLL}
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the DLL beside the consumer is not the one built")
endif()
execute_process(COMMAND ${EMULATOR} ${WORK}/build/host.exe RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "2451544\n")
  message(FATAL_ERROR "the consumer exited with ${status} and printed '${printed}', not 2451544\n${errors}")
endif()
execute_process(COMMAND ${EMULATOR} ${WORK}/build/loader.exe RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "2451544\n")
  message(FATAL_ERROR "the loader exited with ${status} and printed '${printed}', not 2451544\n${errors}")
endif()
message(STATUS "the consumer found dtsconv, built against it, and it and the loader printed 2451544")

file(REMOVE ${prefix}/${IMPORT_LIBRARY})
execute_process(COMMAND ${configure} -B ${WORK}/build-without-import-library
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
cmake_path(GET IMPORT_LIBRARY FILENAME name)
if(status EQUAL 0 OR NOT errors MATCHES "${name}")
  message(FATAL_ERROR "without ${IMPORT_LIBRARY}, configuring the consumer exited with ${status}:\n${errors}")
endif()
message(STATUS "without ${IMPORT_LIBRARY}, find_package(dtsconv) fails")
