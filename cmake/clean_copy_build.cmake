# clean_copy_build.cmake -- a fresh copy of the source in FOLDER/dtsconv,
# every file with the time of the copy, built in FOLDER/build without the
# tests and the header checks, and packaged: the clean build that
# check_reproducible.cmake compares with the tested one.
#
# cmake -DSOURCE=source-dir -DFOLDER=dir -DTOOLCHAIN=path-below-source
#       -DGENERATOR=... -DMAKE_PROGRAM=... -P clean_copy_build.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${FOLDER})
set(copy ${FOLDER}/dtsconv)
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
list(REMOVE_ITEM entries build)
foreach(entry IN LISTS entries)
  file(COPY ${SOURCE}/${entry} DESTINATION ${copy})
endforeach()
file(GLOB_RECURSE copied ${copy}/*)
file(TOUCH_NOCREATE ${copied})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${FOLDER}/build -G ${GENERATOR}
                        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${copy}/${TOOLCHAIN}
                        -DCMAKE_BUILD_TYPE=Release -DDTS_TESTS=OFF -DDTS_HEADER_CHECKS=OFF
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${FOLDER}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake WORKING_DIRECTORY ${FOLDER}/build
                COMMAND_ERROR_IS_FATAL ANY)
