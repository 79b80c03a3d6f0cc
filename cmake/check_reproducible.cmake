# check_reproducible.cmake -- two clean builds of the same source, from
# copies in two folders of different names, one after the other, give the
# same bytes: dtsconv.dll, dtsconv.lib, dtshost.exe, the debug files and both
# ZIPs. Those of the tested build tree, and its ZIPs (the package fixture),
# are the same bytes again.
#
# cmake -DSOURCE=source-dir -DBUILT=tested-build-dir -DWORK=dir
#       -DTOOLCHAIN=path-below-source -DGENERATOR=... -DMAKE_PROGRAM=...
#       -DPACKAGE=package-path-below-build-dir -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# build(FOLDER): a fresh copy of the source in FOLDER, every file with the
# time of the copy, built there without the tests and the header checks, and
# packaged.
function(build folder)
  set(copy ${folder}/dtsconv)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
  list(REMOVE_ITEM entries build)
  foreach(entry IN LISTS entries)
    file(COPY ${SOURCE}/${entry} DESTINATION ${copy})
  endforeach()
  file(GLOB_RECURSE copied ${copy}/*)
  file(TOUCH_NOCREATE ${copied})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${folder}/build -G ${GENERATOR}
                          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${copy}/${TOOLCHAIN}
                          -DCMAKE_BUILD_TYPE=Release -DDTS_TESTS=OFF -DDTS_HEADER_CHECKS=OFF
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder}/build COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake WORKING_DIRECTORY ${folder}/build
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

build(${WORK}/first)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
build(${WORK}/second-build-folder)

set(files dtsconv.dll dtsconv.lib dtshost.exe dtsconv.dll.debug dtshost.exe.debug
    ${PACKAGE}.zip ${PACKAGE}-debug.zip)
set(problems "")
foreach(file IN LISTS files)
  file(SHA256 ${WORK}/first/build/${file} first)
  file(SHA256 ${WORK}/second-build-folder/build/${file} second)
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
