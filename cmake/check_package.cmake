# check_package.cmake -- what the ZIPs that cpack made (the package fixture) hold.
#
# cmake -DPACKAGE=dir/dtsconv-VERSION-win32 -DWORK=dir -DBUILT=build-dir
#       -DSOURCE=source-dir -DOBJDUMP=... -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=...
#       -DDOCDIR=... -P check_package.cmake
# PACKAGE.zip and PACKAGE-debug.zip must hold exactly the files below, under
# one folder named as the ZIP, in the layout of the install rules, and each
# must be byte for byte the file that was built or written. The binaries hold
# no debug information; unpacked together, each finds its debug file by the
# name and checksum in its .gnu_debuglink.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
cmake_path(GET PACKAGE FILENAME NAME)

# member=original, or a member alone for the files of install(EXPORT), which
# the consumer's test loads.
set(package
  ${NAME}/${BINDIR}/dtsconv.dll=${BUILT}/dtsconv.dll
  ${NAME}/${BINDIR}/dtshost.exe=${BUILT}/dtshost.exe
  ${NAME}/${DOCDIR}/CHANGELOG.md=${SOURCE}/CHANGELOG.md
  ${NAME}/${DOCDIR}/LICENSE=${SOURCE}/LICENSE
  ${NAME}/${DOCDIR}/README.md=${SOURCE}/README.md
  ${NAME}/${INCLUDEDIR}/dtsconv.h=${SOURCE}/include/dtsconv.h
  ${NAME}/${INCLUDEDIR}/dtsconv_version.h=${BUILT}/include/generated/dtsconv_version.h
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvConfig.cmake=${BUILT}/dtsconvConfig.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvConfigVersion.cmake=${BUILT}/dtsconvConfigVersion.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvTargets.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvTargets-release.cmake
  ${NAME}/${LIBDIR}/dtsconv.def=${SOURCE}/interface/dtsconv.def
  ${NAME}/${LIBDIR}/dtsconv.lib=${BUILT}/dtsconv.lib
)
set(debug
  ${NAME}/${BINDIR}/dtsconv.dll.debug=${BUILT}/dtsconv.dll.debug
  ${NAME}/${BINDIR}/dtshost.exe.debug=${BUILT}/dtshost.exe.debug
)

set(problems "")
# check_zip(ZIP PAIRS): ZIP, unpacked in its own folder, holds exactly the
# members of PAIRS, each the same bytes as its original where it names one.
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
    list(APPEND wanted ${member})
    if(NOT EXISTS ${unpacked}/${member})
      string(APPEND problems "${stem}: missing: ${member}\n")
      continue()
    endif()
    list(GET pair -1 original)
    if(original STREQUAL member)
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
check_zip(${PACKAGE}.zip "${package}")
check_zip(${PACKAGE}-debug.zip "${debug}")

# The shipped binaries: no debug sections, a debug link; and, with the debug
# ZIP unpacked over the package, objdump follows the link to the debug file,
# whose checksum it checks, and reads the debug information there.
file(COPY ${WORK}/unpacked-${NAME}-debug/${NAME}/${BINDIR}/ DESTINATION ${WORK}/unpacked-${NAME}/${NAME}/${BINDIR})
foreach(binary dtsconv.dll dtshost.exe)
  set(path ${WORK}/unpacked-${NAME}/${NAME}/${BINDIR}/${binary})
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
