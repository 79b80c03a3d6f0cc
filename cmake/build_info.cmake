# build_info.cmake -- BUILDINFO.txt: the version, the commit and every tool
# that made the package's bytes, each with its version as the tool itself
# and the build machine's Debian packages give it, read at configure time.
#
# dts_write_build_info(OUTPUT): writes OUTPUT only when it changes, so that
# what is made from it is not made again.

# dts_tool_line(NAME PROGRAM OUT): "NAME: what PROGRAM --version says of its
# version (Debian package and version)", appended to the list OUT.
function(dts_tool_line name program out)
  if(NOT program OR NOT EXISTS "${program}")
    find_program(found_${name} ${program})
    set(program ${found_${name}})
  endif()
  if(NOT program)
    return()
  endif()
  # The first line of --version that holds a version number; zip's is its
  # second, and llvm-dlltool has none, where the package's version serves.
  execute_process(COMMAND ${program} --version OUTPUT_VARIABLE said ERROR_QUIET)
  string(REGEX MATCH "[^\n]*[0-9]+\\.[0-9]+[^\n]*" first_line "${said}")
  if(first_line STREQUAL "")
    cmake_path(GET program FILENAME first_line)
  endif()
  string(STRIP "${first_line}" first_line)
  file(REAL_PATH ${program} real)
  set(line "${name}: ${first_line}")
  dts_debian_package(${real} package)
  if(package)
    string(APPEND line " (Debian ${package})")
  endif()
  list(APPEND ${out} "${line}")
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

# dts_debian_package(FILE OUT): "package version" of the Debian package that
# holds FILE, or empty.
function(dts_debian_package file out)
  set(${out} "" PARENT_SCOPE)
  find_program(DTS_DPKG_QUERY dpkg-query)
  if(NOT DTS_DPKG_QUERY)
    return()
  endif()
  execute_process(COMMAND ${DTS_DPKG_QUERY} -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  execute_process(COMMAND ${DTS_DPKG_QUERY} -W -f=\${Version} ${package} OUTPUT_VARIABLE version
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(${out} "${package} ${version}" PARENT_SCOPE)
endfunction()

function(dts_write_build_info output)
  if(DTS_SOURCE_COMMIT STREQUAL "unknown")
    set(commit "unknown: the source was neither a git checkout nor a git archive")
  elseif(DTS_SOURCE_MODIFIED)
    set(commit "${DTS_SOURCE_COMMIT}, with changes that were not committed")
  else()
    set(commit ${DTS_SOURCE_COMMIT})
  endif()
  set(lines "dtsconv ${DTS_VERSION_TEXT}" "commit ${commit}")
  # The release, not its point release, which changes no tool by itself.
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release system REGEX "^PRETTY_NAME=" LIMIT_COUNT 1)
    string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" system "${system}")
    list(APPEND lines "system: ${system}")
  endif()
  set(tools "")
  dts_tool_line(compiler ${CMAKE_CXX_COMPILER} tools)
  if(DTS_LLD)
    dts_tool_line(linker ${DTS_LLD} tools)
  elseif(WIN32)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld OUTPUT_VARIABLE linker
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    dts_tool_line(linker ${linker} tools)
  endif()
  if(WIN32)
    dts_tool_line(resource-compiler ${CMAKE_RC_COMPILER} tools)
    dts_tool_line(import-library ${DTS_LLVM_DLLTOOL} tools)
    if(DTS_LLVM_OBJCOPY)
      dts_tool_line(objcopy ${DTS_LLVM_OBJCOPY} tools)
    else()
      dts_tool_line(objcopy ${CMAKE_OBJCOPY} tools)
    endif()
    # The run time and the C++ library that the link takes in.
    # The toolchain files name no sysroot for gcc, which has its own.
    dts_debian_package(/usr/i686-w64-mingw32/lib/libmsvcrt.a runtime)
    if(runtime)
      list(APPEND tools "mingw-w64 run time: Debian ${runtime}")
    endif()
    file(GLOB cxx_libraries /usr/lib/gcc/i686-w64-mingw32/*-posix/libstdc++.a)
    list(SORT cxx_libraries COMPARE NATURAL)
    list(POP_BACK cxx_libraries cxx_library)
    if(cxx_library)
      dts_debian_package(${cxx_library} cxx)
      list(APPEND tools "C++ library: Debian ${cxx}")
    endif()
  endif()
  dts_tool_line(cmake ${CMAKE_COMMAND} tools)
  dts_tool_line(zip zip tools)
  list(APPEND lines ${tools})
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}\n" @ONLY)
endfunction()
