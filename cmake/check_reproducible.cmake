# check_reproducible.cmake -- two clean builds of the same source, from
# copies in two folders of different names (clean_copy_build.cmake, made
# beforehand and at the same time), give the same bytes: dtsconv.dll,
# dtsconv.lib, dtshost.exe, the debug files and both ZIPs. Those of the
# tested build tree, and its ZIPs (the package fixture), are the same bytes
# again; that tree was built before the copies were made, from files of
# other times, so a build that took in the time would differ from it.
#
# cmake -DFIRST=dir -DSECOND=dir -DBUILT=tested-build-dir
#       -DPACKAGE=package-path-below-build-dir -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.25)
set(files dtsconv.dll dtsconv.lib dtshost.exe dtsconv.dll.debug dtshost.exe.debug
    ${PACKAGE}.zip ${PACKAGE}-debug.zip)
set(problems "")
foreach(file IN LISTS files)
  file(SHA256 ${FIRST}/build/${file} first)
  file(SHA256 ${SECOND}/build/${file} second)
  file(SHA256 ${BUILT}/${file} tested)
  if(NOT first STREQUAL second)
    string(APPEND problems "${file} differs between the two builds\n")
  elseif(NOT first STREQUAL tested)
    string(APPEND problems "${file} of the tested build is not that of a clean build\n")
  else()
    message(STATUS "${first}  ${file}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
