# check_package.cmake -- what the ZIPs that cpack made (the package fixture) hold.
#
# cmake -DPACKAGE=dir/dtsconv-VERSION-win32 -DWORK=dir -DBUILT=build-dir
#       -DSOURCE=source-dir -DOBJDUMP=... -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=...
#       -DDOCDIR=... [-DPDBUTIL=llvm-pdbutil -DSYMBOLIZER=llvm-symbolizer]
#       -P check_package.cmake
# PACKAGE.zip and PACKAGE-debug.zip must hold exactly the files below, under
# one folder named as the ZIP, in the layout of the install rules, and each
# must be byte for byte the file that was built or written. The binaries hold
# no debug information; unpacked together, each finds its debug file: with
# PDBUTIL, a PDB named by a CodeView entry, from which llvm-symbolizer reads
# the function and the source line of an address; else a DWARF file named,
# with its checksum, by a .gnu_debuglink. SHA256SUMS checks the package's
# files, the one beside the ZIPs both ZIPs, and the documents link only
# files of the package.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
cmake_path(GET PACKAGE FILENAME NAME)

# member=original, or a member alone for the files of install(EXPORT), which
# the consumer's test loads, and for SHA256SUMS, which sha256sum checks below.
set(package
  ${NAME}/${BINDIR}/dtsconv.dll=${BUILT}/dtsconv.dll
  ${NAME}/${BINDIR}/dtshost.exe=${BUILT}/dtshost.exe
  ${NAME}/${DOCDIR}/BUILDINFO.txt=${BUILT}/BUILDINFO.txt
  ${NAME}/${DOCDIR}/CHANGELOG.md=${SOURCE}/CHANGELOG.md
  ${NAME}/${DOCDIR}/LICENSE=${SOURCE}/LICENSE
  ${NAME}/${DOCDIR}/NOTICES.txt=${SOURCE}/NOTICES.txt
  ${NAME}/${DOCDIR}/README.md=${BUILT}/README.md
  ${NAME}/${DOCDIR}/examples/CMakeLists.txt=${SOURCE}/examples/CMakeLists.txt
  ${NAME}/${DOCDIR}/examples/host.c=${SOURCE}/examples/host.c
  ${NAME}/${DOCDIR}/examples/loader.c=${SOURCE}/examples/loader.c
  ${NAME}/${DOCDIR}/dtshost.md=${BUILT}/dtshost.md
  ${NAME}/${DOCDIR}/host-guide.md=${BUILT}/host-guide.md
  ${NAME}/${INCLUDEDIR}/dtsconv.h=${SOURCE}/include/dtsconv.h
  ${NAME}/${INCLUDEDIR}/dtsconv_version.h=${BUILT}/include/generated/dtsconv_version.h
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvConfig.cmake=${BUILT}/dtsconvConfig.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvConfigVersion.cmake=${BUILT}/dtsconvConfigVersion.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvTargets.cmake
  ${NAME}/${LIBDIR}/cmake/dtsconv/dtsconvTargets-release.cmake
  ${NAME}/${LIBDIR}/dtsconv.def=${SOURCE}/interface/dtsconv.def
  ${NAME}/${LIBDIR}/dtsconv.lib=${BUILT}/dtsconv.lib
  ${NAME}/SHA256SUMS
)
if(PDBUTIL)
  # A symbol store: NAME.pdb/KEY/NAME.pdb, KEY the GUID and the age (hex)
  # that the binary's CodeView entry names.
  set(debug "")
  foreach(binary dtsconv.dll dtshost.exe)
    cmake_path(GET binary STEM stem)
    execute_process(COMMAND ${OBJDUMP} -p ${BUILT}/${binary} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\n\\(format RSDS signature ([0-9a-f]+) age ([0-9]+) pdb " entry "${headers}")
    string(TOUPPER "${CMAKE_MATCH_1}" guid)
    math(EXPR age "${CMAKE_MATCH_2}+0" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" age ${age})
    string(TOUPPER ${age} age)
    list(APPEND debug ${NAME}/${stem}.pdb/${guid}${age}/${stem}.pdb=${BUILT}/${stem}.pdb)
  endforeach()
else()
  set(debug
    ${NAME}/${BINDIR}/dtsconv.dll.debug=${BUILT}/dtsconv.dll.debug
    ${NAME}/${BINDIR}/dtshost.exe.debug=${BUILT}/dtshost.exe.debug
  )
endif()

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

# SHA256SUMS holds every other file of the package, and each sum is right,
# in the unpacked folder alone: the check that the package's README gives.
# The one beside the ZIPs holds both, and checks them where they lie.
set(folder ${WORK}/unpacked-${NAME}/${NAME})
cmake_path(GET PACKAGE PARENT_PATH downloads)
cmake_path(GET PACKAGE FILENAME zip)
# check_sums(FOLDER EXPECTED COMMAND...): COMMAND, sha256sum -c, in FOLDER
# checks the files of EXPECTED, no other and none twice.
function(check_sums folder expected)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder}
                  RESULT_VARIABLE status OUTPUT_VARIABLE checked ERROR_VARIABLE errors)
  string(REGEX MATCHALL "[^\n]+: OK\n" ok "${checked}")
  string(REGEX REPLACE ": OK\n" "" ok "${ok}")
  list(SORT ok)
  list(SORT expected)
  if(NOT status EQUAL 0 OR NOT ok STREQUAL expected)
    string(APPEND problems "${ARGN} in ${folder} exited with ${status}:\n${checked}${errors}"
                          "and checks ${ok}, not ${expected}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()
set(members "")
foreach(pair IN LISTS package)
  string(REGEX REPLACE "=.*$" "" member "${pair}")
  cmake_path(RELATIVE_PATH member BASE_DIRECTORY ${NAME})
  if(NOT member STREQUAL "SHA256SUMS")
    list(APPEND members ${member})
  endif()
endforeach()
check_sums(${folder} "${members}" sha256sum -c SHA256SUMS)
check_sums(${downloads} "${zip}.zip;${zip}-debug.zip" sha256sum -c SHA256SUMS --ignore-missing)
list(LENGTH members sums)

# The comments of the shipped .def name only files that the package holds:
# a word with a "/" by its path, any other file name by its name.
file(STRINGS ${folder}/${LIBDIR}/dtsconv.def comments REGEX "^;")
file(GLOB_RECURSE held RELATIVE ${folder} ${folder}/*)
set(held_names "")
foreach(file IN LISTS held)
  cmake_path(GET file FILENAME file_name)
  list(APPEND held_names ${file_name})
endforeach()
string(REGEX MATCHALL "[A-Za-z0-9_./-]+\\.(cpp|cmake|c|h|txt|md|def|lib|dll|exe|zip)" named "${comments}")
foreach(file IN LISTS named)
  if((file MATCHES "/" AND NOT file IN_LIST held) OR (NOT file MATCHES "/" AND NOT file IN_LIST held_names))
    string(APPEND problems "dtsconv.def's comments name ${file}, which the package does not hold\n")
  endif()
endforeach()

# NOTICES.txt carries its notices itself: it points to no file of the
# build machine, and says what travels with dtsconv.dll alone.
file(READ ${folder}/${DOCDIR}/NOTICES.txt notices)
if(notices MATCHES "(/usr/[^ \n]*|/work/[^ \n]*)")
  string(APPEND problems "NOTICES.txt names ${CMAKE_MATCH_1}, a file of the build machine\n")
endif()
if(NOT notices MATCHES "\nWith dtsconv\\.dll alone: ")
  string(APPEND problems "NOTICES.txt does not say what travels with dtsconv.dll alone\n")
endif()

# The README names the ZIPs of this package, and no other.
file(READ ${folder}/${DOCDIR}/README.md readme)
string(REGEX MATCHALL "dtsconv-[^ `]*\\.zip" named "${readme}")
list(REMOVE_DUPLICATES named)
list(SORT named)
if(NOT named STREQUAL "${NAME}-debug.zip;${NAME}.zip")
  string(APPEND problems "the README names ${named}, not ${NAME}.zip and ${NAME}-debug.zip\n")
endif()

# BUILDINFO.txt names the version, as the ZIP's name does (with "-" for
# SemVer's "+"), the commit that git gives for the source, marked where
# tracked files changed, and each tool of the build with its version.
find_package(Git QUIET)
execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${SOURCE}
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no WORKING_DIRECTORY ${SOURCE}
                OUTPUT_VARIABLE changes ERROR_QUIET)
if(NOT commit MATCHES "^[0-9a-f]+$")
  set(commit "unknown: the source was neither a git checkout nor a git archive")
elseif(NOT changes STREQUAL "")
  set(commit "${commit}, with changes that were not committed")
endif()
string(REGEX REPLACE "^dtsconv-(.*)-win32(-gcc)?$" "\\1" version ${NAME})
file(READ ${folder}/${DOCDIR}/BUILDINFO.txt buildinfo)
string(REGEX MATCH "^dtsconv ([^\n]+)\ncommit ([^\n]+)\n" head "${buildinfo}")
string(REPLACE "+" "-" named_version "${CMAKE_MATCH_1}")
if(NOT named_version STREQUAL version OR NOT CMAKE_MATCH_2 STREQUAL commit)
  string(APPEND problems "BUILDINFO.txt reads\n${buildinfo}not dtsconv ${version} and commit ${commit}\n")
endif()
foreach(tool system compiler linker resource-compiler import-library objcopy "mingw-w64 run time" cmake)
  if(NOT buildinfo MATCHES "\n${tool}: [^\n]*[0-9]")
    string(APPEND problems "BUILDINFO.txt names no version of the ${tool}\n")
  endif()
endforeach()

# Each relative link of the package's documents leads to a file of the
# package: none points to a page of the source that the package lacks.
file(GLOB documents ${folder}/${DOCDIR}/*.md)
foreach(document IN LISTS documents)
  cmake_path(GET document PARENT_PATH base)
  file(READ ${document} text)
  # "](target)" or "](target#anchor)": no scheme, no space. The brackets
  # go before the list is read: CMake keeps a ";" within them.
  string(REGEX MATCHALL "\\]\\([^():#; \n]+[)#]" links "${text}")
  string(REPLACE "](" "" links "${links}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE ".$" "" target "${link}")
    if(NOT EXISTS ${base}/${target})
      cmake_path(GET document FILENAME page)
      string(APPEND problems "${page} links ${target}, which the package does not hold\n")
    endif()
  endforeach()
endforeach()

# The shipped binaries: no debug sections. With the debug ZIP unpacked over
# the package, each finds its debug information: the DWARF file beside it,
# or the PDB of the symbol store, copied beside it for llvm-symbolizer,
# which reads no store.
if(PDBUTIL)
  foreach(pair IN LISTS debug)
    string(REGEX REPLACE "=.*$" "" member "${pair}")
    file(COPY ${WORK}/unpacked-${NAME}-debug/${member} DESTINATION ${folder}/${BINDIR})
  endforeach()
else()
  file(COPY ${WORK}/unpacked-${NAME}-debug/${NAME}/${BINDIR}/ DESTINATION ${folder}/${BINDIR})
endif()
# symbolized(BINARY PUBLIC FUNCTION SOURCE DEFINITION): llvm-symbolizer, in
# the folder of BINARY, reads at the address that the PDB's public symbol
# PUBLIC gives the name FUNCTION and the first line of SOURCE that matches
# DEFINITION: it finds the PDB by the binary's CodeView entry alone, and
# takes it only if its GUID and age are those that the entry names.
function(symbolized binary public function source definition)
  cmake_path(GET binary STEM stem)
  set(bin ${folder}/${BINDIR})
  execute_process(COMMAND ${PDBUTIL} dump --publics ${bin}/${stem}.pdb
                  OUTPUT_VARIABLE publics COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OBJDUMP} -h ${bin}/${binary} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(NOT publics MATCHES "`${public}`\n +flags = function, addr = ([0-9]+):([0-9]+)\n")
    string(APPEND problems "${stem}.pdb has no public function ${public}\n")
    set(problems "${problems}" PARENT_SCOPE)
    return()
  endif()
  # The PDB counts the sections from 1, objdump from 0.
  math(EXPR index "${CMAKE_MATCH_1} - 1")
  set(offset ${CMAKE_MATCH_2})
  string(REGEX MATCH "\n +${index} [^ ]+ +[0-9a-f]+ +([0-9a-f]+) " row "${sections}")
  math(EXPR address "0x${CMAKE_MATCH_1} + ${offset}" OUTPUT_FORMAT HEXADECIMAL)
  file(STRINGS ${SOURCE}/${source} lines)
  set(line 0)
  foreach(text IN LISTS lines)
    math(EXPR line "${line} + 1")
    if(text MATCHES "${definition}")
      break()
    endif()
  endforeach()
  execute_process(COMMAND ${SYMBOLIZER} --obj=${binary} ${address} WORKING_DIRECTORY ${bin}
                  OUTPUT_VARIABLE said ERROR_VARIABLE warnings)
  if(NOT said STREQUAL "${function}\n/dtsconv/${source}:${line}:0\n\n")
    string(APPEND problems "${binary} at ${address} (${public}) symbolizes as\n${said}${warnings}"
                          "not ${function} at /dtsconv/${source}:${line}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()
foreach(binary dtsconv.dll dtshost.exe)
  set(path ${folder}/${BINDIR}/${binary})
  execute_process(COMMAND ${OBJDUMP} -h ${path} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES " \\.debug_")
    string(APPEND problems "${binary} holds debug sections\n")
  endif()
  if(PDBUTIL)
    # The CodeView entry names the PDB by its file name alone, with the
    # GUID and the age of the PDB beside it: a debugger takes no other.
    execute_process(COMMAND ${OBJDUMP} -p ${path} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    cmake_path(GET binary STEM stem)
    if(NOT headers MATCHES "\n\\(format RSDS signature ([0-9a-f]+) age ([0-9]+) pdb ${stem}\\.pdb\\)\n")
      string(APPEND problems "${binary} has no CodeView entry that names ${stem}.pdb alone\n")
      continue()
    endif()
    set(named "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    execute_process(COMMAND ${PDBUTIL} dump --summary ${folder}/${BINDIR}/${stem}.pdb
                    OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\n +Age: ([0-9]+)\n +GUID: {([0-9A-F-]+)}\n" found "${summary}")
    string(REPLACE "-" "" guid "${CMAKE_MATCH_2}")
    string(TOLOWER "${guid} ${CMAKE_MATCH_1}" held)
    if(NOT named STREQUAL held)
      string(APPEND problems "${binary} names the PDB ${named} (GUID and age), ${stem}.pdb is ${held}\n")
    endif()
    continue()
  endif()
  # objdump follows the debug link to the debug file, whose checksum it
  # checks, and reads the debug information there.
  if(NOT sections MATCHES " \\.gnu_debuglink ")
    string(APPEND problems "${binary} has no .gnu_debuglink section\n")
  endif()
  execute_process(COMMAND ${OBJDUMP} --dwarf=follow-links --dwarf=aranges ${path}
                  OUTPUT_VARIABLE dwarf ERROR_VARIABLE warnings COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dwarf MATCHES "\\(loaded from [^)]*/${binary}\\.debug\\)")
    string(APPEND problems "${binary} does not lead to its debug file: ${warnings}\n")
  endif()
endforeach()
# Each path that the package's documents give in backquotes, with a folder
# and a file name or a closing "/", names a file or a folder of the package,
# from its top or from the documents' folder, the debug ZIP unpacked over
# it: none is a file of the source tree alone. Placeholders (KEY, VERSION)
# and absolute paths, the sources as the debug files name them, are not
# files of the package.
file(COPY ${WORK}/unpacked-${NAME}-debug/${NAME}/ DESTINATION ${folder})
foreach(document IN LISTS documents)
  file(READ ${document} text)
  cmake_path(GET document FILENAME page)
  string(REGEX MATCHALL "`[A-Za-z0-9_.-]+/[A-Za-z0-9_./-]*`" paths "${text}")
  list(REMOVE_DUPLICATES paths)
  foreach(path IN LISTS paths)
    string(REPLACE "`" "" path "${path}")
    if(path MATCHES "(^|/)[A-Z]+(/|\\.|$)" OR NOT path MATCHES "(\\.[A-Za-z0-9]+|/)$")
      continue()
    endif()
    if(NOT EXISTS ${folder}/${path} AND NOT EXISTS ${folder}/${DOCDIR}/${path})
      string(APPEND problems "${page} names ${path}, which the package does not hold\n")
    endif()
  endforeach()
endforeach()

if(PDBUTIL)
  symbolized(dtsconv.dll _DTSToD@4 DTSToD interface/entry_points.cpp "^extern \"C\" int DTSCONV_CALL DTSToD\\(")
  symbolized(dtshost.exe _wmain wmain dtshost/dtshost.cpp "^int wmain\\(int")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "both ZIPs hold what they should, SHA256SUMS checks ${sums} files; the binaries find their debug files")
