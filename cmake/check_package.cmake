# check_package.cmake -- make the ZIP with cpack, then check what it holds.
#
# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DWORK=dir -DNAME=dtsconv-1.0.0-win32
#       -DBUILT=build-dir -DSOURCE=source-dir -DOBJDUMP=... -P check_package.cmake
# NAME.zip and NAME-debug.zip must hold exactly the files below, under one
# folder NAME, and each must be byte for byte the file that was built or
# written. The binaries hold no debug information; unpacked together, each
# finds its debug file by the name and checksum in its .gnu_debuglink.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${WORK})
dts_run_step("cpack" ${CPACK} --config ${CONFIG} -B ${WORK})

set(package
  ${NAME}/CHANGELOG.md=${SOURCE}/CHANGELOG.md
  ${NAME}/LICENSE=${SOURCE}/LICENSE
  ${NAME}/README.md=${SOURCE}/README.md
  ${NAME}/bin/dtsconv.dll=${BUILT}/dtsconv.dll
  ${NAME}/bin/dtshost.exe=${BUILT}/dtshost.exe
  ${NAME}/include/dtsconv.h=${SOURCE}/include/dtsconv.h
  ${NAME}/lib/cmake/dtsconv/dtsconvConfig.cmake=${BUILT}/dtsconvConfig.cmake
  ${NAME}/lib/cmake/dtsconv/dtsconvConfigVersion.cmake=${BUILT}/dtsconvConfigVersion.cmake
  ${NAME}/lib/dtsconv.def=${SOURCE}/interface/dtsconv.def
  ${NAME}/lib/dtsconv.lib=${BUILT}/dtsconv.lib
)
set(debug
  ${NAME}/bin/dtsconv.dll.debug=${BUILT}/dtsconv.dll.debug
  ${NAME}/bin/dtshost.exe.debug=${BUILT}/dtshost.exe.debug
)

set(problems "")
# check_zip(ZIP PAIRS): ZIP, unpacked in its own folder, holds exactly the
# members of PAIRS (member=original), each the same bytes as its original.
function(check_zip zip pairs)
  if(NOT EXISTS ${zip})
    message(FATAL_ERROR "cpack made no ${zip}")
  endif()
  cmake_path(GET zip STEM LAST_ONLY stem)
  set(unpacked ${WORK}/unpacked-${stem})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE held RELATIVE ${unpacked} ${unpacked}/*)
  set(wanted "")
  foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 member)
    list(GET pair 1 original)
    list(APPEND wanted ${member})
    if(NOT EXISTS ${unpacked}/${member})
      string(APPEND problems "${stem}: missing: ${member}\n")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/${member} ${original}
                    RESULT_VARIABLE differs)
    if(differs)
      string(APPEND problems "${stem}: ${member} is not ${original}\n")
    endif()
  endforeach()
  foreach(member IN LISTS held)
    if(NOT member IN_LIST wanted)
      string(APPEND problems "${stem}: not expected: ${member}\n")
    endif()
  endforeach()
  list(LENGTH held count)
  message(STATUS "${stem}.zip holds ${count} files")
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
check_zip(${WORK}/${NAME}.zip "${package}")
check_zip(${WORK}/${NAME}-debug.zip "${debug}")

# The shipped binaries: no debug sections, a debug link; and, with the debug
# ZIP unpacked over the package, objdump follows the link to the debug file,
# whose checksum it checks, and reads the debug information there.
file(COPY ${WORK}/unpacked-${NAME}-debug/${NAME}/bin/ DESTINATION ${WORK}/unpacked-${NAME}/${NAME}/bin)
foreach(binary dtsconv.dll dtshost.exe)
  set(path ${WORK}/unpacked-${NAME}/${NAME}/bin/${binary})
  execute_process(COMMAND ${OBJDUMP} -h ${path} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES " \\.debug_")
    string(APPEND problems "${binary} holds debug sections\n")
  endif()
  if(NOT sections MATCHES " \\.gnu_debuglink ")
    string(APPEND problems "${binary} has no .gnu_debuglink section\n")
  endif()
  execute_process(COMMAND ${OBJDUMP} --dwarf=follow-links --dwarf=aranges ${path}
                  OUTPUT_VARIABLE dwarf ERROR_VARIABLE warnings COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dwarf MATCHES "\\(loaded from [^)]*/${binary}\\.debug\\)")
    string(APPEND problems "${binary} does not lead to its debug file: ${warnings}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "both ZIPs hold what they should; the binaries find their debug files")
