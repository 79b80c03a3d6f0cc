# notices_test.cmake -- NOTICES.txt names every part of the toolchain that
# the link put into each binary, and nothing else.
#
# cmake -DNOTICES=NOTICES.txt -DBUILD="clang and lld" -DSOURCE=dir
#       -DMAPS=binary=link-log|... -P notices_test.cmake
#
# The link logs (lld's lines that cmake/link_log.sh keeps, or GNU ld's map)
# say what went in: the start-up objects that the compiler driver adds, and
# each member of an archive of the toolchain that was taken; the members of
# an import library (libNAMEs00123.o, libNAMEh.o, libNAMEt.o) are its import
# stubs, one line. NOTICES.txt lists them under each binary, as "  PART
# [N]...", a part that one build alone takes marked "(BUILD only)"; the
# notices themselves are read by whoever changes the list, not here.
cmake_minimum_required(VERSION 3.25)

# outside_source(OUT PATH): whether PATH lies outside the source folder
# (and so outside the build folders within it).
function(outside_source out path)
  string(FIND "${path}" "${SOURCE}/" at)
  if(at EQUAL 0)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# linked_parts(OUT LOG): the toolchain's parts that the link log LOG names.
function(linked_parts out log)
  file(STRINGS ${log} lines)
  set(archives "")
  set(taken "")
  foreach(line IN LISTS lines)
    set(path "")
    set(member "")
    if(line MATCHES "^(Reading|LOAD) (/[^ ]+\\.(a|o|obj))$")
      set(path ${CMAKE_MATCH_2})
    elseif(line MATCHES "^Loaded ([^ (]+\\.a)\\(([^)]+)\\)$")
      # lld names the archive of a member without its folder.
      list(APPEND taken "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})")
    elseif(line MATCHES "^(/[^ (]+\\.a)\\(([^)]+)\\)")
      set(path ${CMAKE_MATCH_1})
      set(member ${CMAKE_MATCH_2})
    endif()
    if(path STREQUAL "")
      continue()
    endif()
    outside_source(toolchain ${path})
    if(NOT toolchain)
      continue()
    endif()
    cmake_path(GET path FILENAME name)
    if(name MATCHES "\\.a$")
      list(APPEND archives ${name})
      if(NOT member STREQUAL "")
        list(APPEND taken "${name}(${member})")
      endif()
    else()
      list(APPEND taken ${name})
    endif()
  endforeach()
  set(parts "")
  foreach(part IN LISTS taken)
    if(part MATCHES "^([^(]+)\\.a\\((.+)\\)$")
      set(stem ${CMAKE_MATCH_1})
      set(member ${CMAKE_MATCH_2})
      # Of the build's own archives, which lld names alike, none is read
      # from outside the source folder.
      if(NOT "${stem}.a" IN_LIST archives)
        continue()
      endif()
      string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${stem}")
      if(member MATCHES "^${pattern}(_def)?(s[0-9]+|h|t)\\.o$")
        set(part "${stem}.a: import stubs")
      endif()
    endif()
    list(APPEND parts "${part}")
  endforeach()
  list(REMOVE_DUPLICATES parts)
  set(${out} "${parts}" PARENT_SCOPE)
endfunction()

# The lists of NOTICES.txt, before the notices themselves, as lines; the
# notices' numbers written <N>, since CMake's lists do not split within
# square brackets.
file(READ ${NOTICES} text)
string(FIND "${text}" "\nWith dtsconv.dll alone:" end)
string(SUBSTRING "${text}" 0 ${end} lists)
string(REGEX REPLACE "\\[([0-9]+)\\]" "<\\1>" lists "${lists}")
string(REPLACE ";" "," lists "${lists}")
string(REPLACE "\n" ";" lists "${lists}")

# listed_parts(OUT BINARY): the parts that NOTICES.txt lists for BINARY in
# this build.
function(listed_parts out binary)
  set(parts "")
  set(inside FALSE)
  foreach(line IN LISTS lists)
    if(line STREQUAL "${binary}:")
      set(inside TRUE)
    elseif(line STREQUAL "")
      set(inside FALSE)
    elseif(inside AND line MATCHES "^  ([^<]+) <[0-9]+>( <[0-9]+>)*(  \\((.+) only\\))?$")
      if(CMAKE_MATCH_4 STREQUAL "" OR CMAKE_MATCH_4 STREQUAL BUILD)
        list(APPEND parts "${CMAKE_MATCH_1}")
      endif()
    elseif(inside)
      string(APPEND problems "NOTICES.txt: not a part and its notices: '${line}'\n")
      set(problems "${problems}" PARENT_SCOPE)
    endif()
  endforeach()
  set(${out} "${parts}" PARENT_SCOPE)
endfunction()

# compare(OUT BINARY LINKED LISTED): what one names and the other does not.
function(compare out binary linked listed)
  set(found "")
  foreach(part IN LISTS linked)
    if(NOT part IN_LIST listed)
      string(APPEND found "${binary}: linked, and not in NOTICES.txt: ${part}\n")
    endif()
  endforeach()
  foreach(part IN LISTS listed)
    if(NOT part IN_LIST linked)
      string(APPEND found "${binary}: in NOTICES.txt, and not linked by ${BUILD}: ${part}\n")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(problems "")
string(REPLACE "|" ";" maps "${MAPS}")
foreach(entry IN LISTS maps)
  string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
  set(binary ${CMAKE_MATCH_1})
  linked_parts(linked ${CMAKE_MATCH_2})
  listed_parts(listed ${binary})
  if(NOT linked OR NOT listed)
    string(APPEND problems "${binary}: no parts in its link log or in NOTICES.txt\n")
  endif()
  compare(found ${binary} "${linked}" "${listed}")
  string(APPEND problems "${found}")
  # The comparison itself must see a part too many and one too few.
  list(GET linked 0 dropped)
  set(planted ${linked})
  list(REMOVE_ITEM planted "${dropped}")
  list(APPEND planted "libplanted.a(planted.o)")
  compare(found ${binary} "${planted}" "${listed}")
  if(NOT found MATCHES "not in NOTICES.txt: libplanted" OR NOT found MATCHES "not linked by")
    string(APPEND problems "${binary}: the comparison missed a planted part\n")
  endif()
  list(LENGTH linked count)
  message(STATUS "${binary}: ${count} parts of the toolchain, each in NOTICES.txt")
endforeach()

# Every notice that a part names stands below, and every notice is named.
string(REGEX MATCHALL "<[0-9]+>" named "${lists}")
string(REGEX MATCHALL "\n==== \\[[0-9]+\\]" given "${text}")
string(REGEX REPLACE "[^0-9;]" "" named "${named}")
string(REGEX REPLACE "[^0-9;]" "" given "${given}")
list(REMOVE_DUPLICATES named)
foreach(number IN LISTS named)
  if(NOT number IN_LIST given)
    string(APPEND problems "NOTICES.txt names notice [${number}], which it does not give\n")
  endif()
endforeach()
foreach(number IN LISTS given)
  if(NOT number IN_LIST named)
    string(APPEND problems "NOTICES.txt gives notice [${number}], which no part names\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
