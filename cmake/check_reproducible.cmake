# check_reproducible.cmake -- two clean builds of the same source, from
# copies in two folders of different names, one after the other, give the
# same bytes: dtsconv.dll, dtsconv.lib, dtshost.exe, the debug files and both
# ZIPs. The binaries of the tested build tree are the same bytes again.
#
# cmake -DSOURCE=source-dir -DBUILT=tested-build-dir -DWORK=dir
#       -DTOOLCHAIN=path-below-source -DGENERATOR=... -DMAKE_PROGRAM=...
#       -DCPACK=... -DPACKAGE=dtsconv-1.0.0-win32 -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# build(FOLDER): a fresh copy of the source in FOLDER, every file with the
# time of the copy, built there without the tests, and packaged.
function(build folder)
  set(copy ${folder}/dtsconv)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
  list(REMOVE_ITEM entries build)
  foreach(entry IN LISTS entries)
    file(COPY ${SOURCE}/${entry} DESTINATION ${copy})
  endforeach()
  file(GLOB_RECURSE copied ${copy}/*)
  file(TOUCH_NOCREATE ${copied})
  dts_run_step("configuring ${folder}" ${CMAKE_COMMAND} -S ${copy} -B ${folder}/build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${copy}/${TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=Release -DDTS_TESTS=OFF)
  dts_run_step("building ${folder}" ${CMAKE_COMMAND} --build ${folder}/build)
  dts_run_step("packaging ${folder}" ${CMAKE_COMMAND} -E chdir ${folder}/build
      ${CPACK} --config CPackConfig.cmake -B ${folder}/build/package)
endfunction()

build(${WORK}/first)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
build(${WORK}/second-build-folder)

set(files dtsconv.dll dtsconv.lib dtshost.exe dtsconv.dll.debug dtshost.exe.debug
    package/${PACKAGE}.zip package/${PACKAGE}-debug.zip)
set(problems "")
foreach(file IN LISTS files)
  file(SHA256 ${WORK}/first/build/${file} first)
  file(SHA256 ${WORK}/second-build-folder/build/${file} second)
  if(first STREQUAL second)
    message(STATUS "${first}  ${file}")
  else()
    string(APPEND problems "${file} differs between the two builds\n")
  endif()
endforeach()
foreach(file dtsconv.dll dtsconv.lib dtshost.exe)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first/build/${file} ${BUILT}/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    string(APPEND problems "${file} of the tested build is not that of a clean build\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
