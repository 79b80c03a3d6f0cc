# check_consumer.cmake -- a host project finds the installed package with
# find_package(dtsconv 1.0 CONFIG REQUIRED), builds against dtsconv::dtsconv
# under the same toolchain file, and its program runs with the DLL that the
# package names copied beside it.
#
# cmake -DBUILT=build-dir -DSOURCE=source-dir -DWORK=dir -DTOOLCHAIN=file
#       -DGENERATOR=... -DMAKE_PROGRAM=... -DEMULATOR=runner;args
#       -P check_consumer.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

dts_run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILT} --prefix ${prefix})
dts_run_step("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -B ${WORK}/build
    -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
dts_run_step("building the consumer" ${CMAKE_COMMAND} --build ${WORK}/build)

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/build/dtsconv.dll ${prefix}/bin/dtsconv.dll
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the DLL beside the consumer is not the installed one")
endif()
execute_process(COMMAND ${EMULATOR} ${WORK}/build/host.exe RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "2451544\n")
  message(FATAL_ERROR "the consumer exited with ${status} and printed '${printed}', not 2451544\n${errors}")
endif()
message(STATUS "the consumer found dtsconv, built against it and printed 2451544")
