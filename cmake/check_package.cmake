# check_package.cmake -- make the ZIP with cpack, then check what it holds.
#
# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DWORK=dir -DNAME=dtsconv-1.0.0-win32
#       -DBUILT=build-dir -DSOURCE=source-dir -P check_package.cmake
# The archive must hold exactly the files below, under one folder NAME, and
# each must be byte for byte the file that was built or written.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(zip ${WORK}/${NAME}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${NAME}.zip:\n${output}")
endif()

set(expected
  ${NAME}/LICENSE=${SOURCE}/LICENSE
  ${NAME}/README.md=${SOURCE}/README.md
  ${NAME}/bin/dtsconv.dll=${BUILT}/dtsconv.dll
  ${NAME}/bin/dtshost.exe=${BUILT}/dtshost.exe
  ${NAME}/include/dtsconv.h=${SOURCE}/include/dtsconv.h
  ${NAME}/lib/dtsconv.def=${SOURCE}/interface/dtsconv.def
  ${NAME}/lib/dtsconv.lib=${BUILT}/dtsconv.lib
)

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
file(GLOB_RECURSE held RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT held)

set(wanted "")
set(problems "")
foreach(pair IN LISTS expected)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 member)
  list(GET pair 1 original)
  list(APPEND wanted ${member})
  if(NOT EXISTS ${WORK}/unpacked/${member})
    string(APPEND problems "missing: ${member}\n")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/unpacked/${member} ${original}
                  RESULT_VARIABLE differs)
  if(differs)
    string(APPEND problems "${member} is not ${original}\n")
  endif()
endforeach()
foreach(member IN LISTS held)
  if(NOT member IN_LIST wanted)
    string(APPEND problems "not expected: ${member}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${zip}:\n${problems}")
endif()
list(LENGTH held count)
message(STATUS "${NAME}.zip holds the ${count} files expected")
