# write_notices.cmake -- NOTICES.txt: the libraries of the toolchain that the
# link put into each shipped binary, and their licences as the copyright
# files of the Debian packages that hold them state them.
#
# cmake -DOUTPUT=NOTICES.txt -DTITLE=text -DMAPS=binary=linker-map;... -P write_notices.cmake
#
# The link maps (ld -Map) say what went in: the start-up objects that the
# compiler driver adds, and each archive that gave at least one member.
# dpkg names the package that installed each file, and that package's
# /usr/share/doc/PACKAGE/copyright is the notice. Taken from the build
# machine at build time, so the notices follow the toolchain that made the
# binaries; the text holds nothing of the build folder, so every build on
# the same toolchain writes the same bytes.
cmake_minimum_required(VERSION 3.25)

set(listing "")
set(packages "")
foreach(pair IN LISTS MAPS)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 binary)
  list(GET pair 1 map)
  # Archives: a line "archive(member)" for each member included, at the
  # start of the map. Objects: every absolute "LOAD file.o" is linked whole.
  file(STRINGS ${map} archives REGEX "^/[^(]+\\.a\\(")
  file(STRINGS ${map} objects REGEX "^LOAD /.+\\.o$")
  set(inputs "")
  foreach(input IN LISTS archives objects)
    string(REGEX REPLACE "^LOAD |\\(.*$" "" input "${input}")
    file(REAL_PATH ${input} input)
    list(APPEND inputs ${input})
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  if(NOT inputs)
    message(FATAL_ERROR "${map} names no library of the toolchain")
  endif()

  # dpkg is asked once for each file and each package: the binaries share
  # most of their inputs, and the inputs a few packages.
  set(rows "")
  foreach(input IN LISTS inputs)
    if(NOT DEFINED package_of_${input})
      execute_process(COMMAND dpkg-query -S ${input} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:]+): ")
        message(FATAL_ERROR "no Debian package holds ${input}, which ${binary} links")
      endif()
      string(REPLACE ", " ";" owners "${CMAKE_MATCH_1}")
      list(GET owners 0 package_of_${input})
    endif()
    set(package ${package_of_${input}})
    if(NOT DEFINED version_of_${package})
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                      OUTPUT_VARIABLE version_of_${package} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    cmake_path(GET input FILENAME name)
    list(APPEND rows "  ${name}, from ${package} ${version_of_${package}}")
    list(APPEND packages ${package})
  endforeach()
  list(SORT rows)
  list(REMOVE_DUPLICATES rows)
  list(JOIN rows "\n" rows)
  string(APPEND listing "${binary}:\n${rows}\n\n")
endforeach()

# One copy of each copyright file: several packages built from one source
# share theirs.
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(files "")
foreach(package IN LISTS packages)
  set(file /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${package} has no ${file}")
  endif()
  file(REAL_PATH ${file} real)
  list(APPEND holders_${real} ${package})
  list(APPEND files ${real})
endforeach()
list(REMOVE_DUPLICATES files)

set(notices "")
foreach(file IN LISTS files)
  list(JOIN holders_${file} ", " holders)
  file(READ ${file} copyright)
  string(APPEND notices "\n==== ${holders}: ${file}\n\n${copyright}")
endforeach()

file(WRITE ${OUTPUT} "${TITLE}

The binaries hold code of these files of the toolchain, linked in
statically, each from the Debian package named beside it:

${listing}The copyright files of those packages follow, as Debian ships them: who
holds the copyright of each part of the package's source, and under which
licence, with the text of each licence.
${notices}")
