# check_reproducible.cmake -- a clean build of the same source, from a copy
# in a folder of another name (clean_copy_build.cmake, made beforehand),
# gives the bytes of the tested build tree: dtsconv.dll, dtsconv.lib,
# dtshost.exe, the debug files and both ZIPs (the package fixture). The
# tested tree was built before the copy was made, in another folder, from
# files of other times and with the tests, so a build that took in a path,
# a time or a test option would differ from it.
#
# cmake -DCLEAN=dir -DBUILT=tested-build-dir
#       -DPACKAGE=package-path-below-build-dir -DDEBUG_FILES=file;file
#       -P check_reproducible.cmake
# DEBUG_FILES: the debug files of the binaries, the PDBs or the DWARF files.
cmake_minimum_required(VERSION 3.25)
set(files dtsconv.dll dtsconv.lib dtshost.exe ${DEBUG_FILES} ${PACKAGE}.zip ${PACKAGE}-debug.zip)
set(problems "")
foreach(file IN LISTS files)
  file(SHA256 ${CLEAN}/build/${file} clean)
  file(SHA256 ${BUILT}/${file} tested)
  if(NOT clean STREQUAL tested)
    string(APPEND problems "${file} of the tested build is not that of a clean build in another folder\n")
  else()
    message(STATUS "${clean}  ${file}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
