# write_notices.cmake -- NOTICES.txt: what of the toolchain the link put into
# each shipped binary, part by part, each with its licence, and the notices
# that those licences ask to travel with the binaries.
#
# cmake -DOUTPUT=NOTICES.txt -DTITLE=text -DMAPS=binary=link-map;...
#       -DAR=... -DOBJDUMP=... -P write_notices.cmake
#
# The link maps (ld -Map, or the lines of lld --verbose that
# cmake/link_log.sh keeps) say what went in: the start-up objects that the
# compiler driver adds, and each member of an archive that was taken. dpkg
# names the Debian package that installed each file. mingw-w64's packages
# state their licences file by file, in the machine-readable form of
# Debian's copyright files: each object of theirs names its source file in
# its debug information, and the last stanza of the copyright file whose
# pattern matches that file gives its copyright and licence, with the text.
# (An import stub has no source file of its own, nor has an object that
# holds no code, such as mingw-w64's crtbegin.o: the stanza "Files: *"
# holds it.) GCC's run time, whose copyright file is prose, is described
# below, member by member where a member holds other code. A file of any
# other package, or of GCC's not described, fails the build: NOTICES.txt
# never leaves a part out. Nothing of the build machine is named but its
# package versions, so every build on the same toolchain writes the same
# bytes.
cmake_minimum_required(VERSION 3.25)
get_filename_component(work ${OUTPUT} DIRECTORY)
set(work ${work}/notices-members)
file(REMOVE_RECURSE ${work})

# Text that passes through CMake lists: its ";", "[" and "]" kept aside.
function(protect out text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(unprotect out text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The parts of GCC's run time, which its packages' copyright file states in
# prose: the run-time libraries under the GPL with the GCC Runtime Library
# Exception, and within libstdc++ two members that hold other code.
set(gcc_runtime_title "libgcc and libstdc++, the run time of GCC")
set(gcc_runtime_licence "GPL-3.0-or-later WITH GCC-exception-3.1")
set(gcc_runtime_asks FALSE)
set(gcc_runtime_text "Copyright (C) the Free Software Foundation, Inc.
The GCC Runtime Library Exception, version 3.1, lets a program that GCC
compiled carry these parts under terms of its own choosing, and asks for no
notice. The licence: https://www.gnu.org/licenses/gpl-3.0.html; the
exception: https://www.gnu.org/licenses/gcc-exception-3.1.html.")
set(ryu_title "Ryu, by Ulf Adams, in libstdc++'s floating-point to_chars (floating_to_chars.o)")
set(ryu_licence "Apache-2.0 OR BSL-1.0, taken here under BSL-1.0")
set(ryu_asks FALSE)
set(ryu_text "Copyright 2018 Ulf Adams
The Boost Software License 1.0 asks for no notice in machine-executable
object code made by a compiler. The licence:
https://www.boost.org/LICENSE_1_0.txt (Apache-2.0, the other choice:
https://www.apache.org/licenses/LICENSE-2.0).")
set(demangler_title "the demangler of libiberty, in libstdc++'s terminate handler (cp-demangle.o)")
set(demangler_licence "GPL-2.0-or-later, with the permission to link quoted below")
set(demangler_asks FALSE)
set(demangler_text "Copyright (C) the Free Software Foundation, Inc.
\"In addition to the permissions in the GNU General Public License, the
Free Software Foundation gives you unlimited permission to link the
compiled version of this file into combinations with other programs,
and to distribute those combinations without any restriction coming
from the use of this file.\" It asks for no notice. The licence:
https://www.gnu.org/licenses/old-licenses/gpl-2.0.html.")
# gcc_parts(FILE MEMBER OUT): the parts that a file of GCC's packages, or
# one member of it, holds.
function(gcc_parts file member out)
  if(file MATCHES "^(crtbegin\\.o|crtend\\.o|libgcc\\.a|libgcc_eh\\.a)$")
    set(parts gcc_runtime)
  elseif(file STREQUAL "libstdc++.a" AND member STREQUAL "floating_to_chars.o")
    set(parts gcc_runtime ryu)
  elseif(file STREQUAL "libstdc++.a" AND member STREQUAL "cp-demangle.o")
    set(parts demangler)
  elseif(file STREQUAL "libstdc++.a")
    set(parts gcc_runtime)
  else()
    message(FATAL_ERROR "NOTICES.txt knows no licence of ${file}(${member}): describe it in write_notices.cmake")
  endif()
  set(${out} ${parts} PARENT_SCOPE)
endfunction()

# dep5_read(FILE PREFIX): the stanzas of a machine-readable copyright file
# as PREFIX_files (their count) and, for each I, PREFIX_I_patterns
# (regular expressions), PREFIX_I_first (the first pattern as written),
# PREFIX_I_copyright, PREFIX_I_licence and PREFIX_I_body (the licence's
# text, empty where the licence's own paragraph PREFIX_licence_NAME holds
# it); PREFIX_upstream, the name of the software.
function(dep5_read file prefix)
  file(READ ${file} text)
  protect(text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" ";" paragraphs "${text}")
  set(count 0)
  foreach(paragraph IN LISTS paragraphs)
    string(REPLACE "\n" ";" lines "${paragraph}")
    set(field "")
    set(files "")
    set(copyright "")
    set(licence "")
    set(body "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z-]+):[ \t]*(.*)$")
        set(field ${CMAKE_MATCH_1})
        set(value "${CMAKE_MATCH_2}")
        if(field STREQUAL "Files")
          set(files "${value}")
        elseif(field STREQUAL "Copyright")
          set(copyright "${value}")
        elseif(field STREQUAL "License")
          set(licence "${value}")
        elseif(field STREQUAL "Upstream-Name")
          set(${prefix}_upstream "${value}" PARENT_SCOPE)
        endif()
      elseif(line MATCHES "^[ \t](.*)$")
        # The first blank marks a continuation; the rest is the text's own.
        set(value "${CMAKE_MATCH_1}")
        if(field STREQUAL "Files")
          string(APPEND files " ${value}")
        elseif(field STREQUAL "Copyright")
          string(STRIP "${value}" value)
          string(APPEND copyright "\n${value}")
        elseif(field STREQUAL "License")
          if(value STREQUAL ".")
            set(value "")
          endif()
          string(APPEND body "${value}\n")
        endif()
      endif()
    endforeach()
    if(files STREQUAL "" AND NOT licence STREQUAL "")
      set("${prefix}_licence_${licence}" "${body}" PARENT_SCOPE)
    elseif(NOT files STREQUAL "")
      math(EXPR count "${count} + 1")
      string(REGEX REPLACE "[ \t]+" ";" patterns "${files}")
      list(GET patterns 0 first)
      set(${prefix}_${count}_first "${first}" PARENT_SCOPE)
      set(regexes "")
      foreach(pattern IN LISTS patterns)
        string(REGEX REPLACE "([.+()^$|{}\\\\])" "\\\\\\1" pattern "${pattern}")
        string(REPLACE "*" ".*" pattern "${pattern}")
        string(REPLACE "?" "." pattern "${pattern}")
        list(APPEND regexes "^${pattern}$")
      endforeach()
      set(${prefix}_${count}_patterns "${regexes}" PARENT_SCOPE)
      set(${prefix}_${count}_copyright "${copyright}" PARENT_SCOPE)
      set(${prefix}_${count}_licence "${licence}" PARENT_SCOPE)
      set(${prefix}_${count}_body "${body}" PARENT_SCOPE)
    endif()
  endforeach()
  set(${prefix}_files ${count} PARENT_SCOPE)
endfunction()

# dep5_stanza(PREFIX PATH OUT): the last stanza whose pattern matches PATH.
function(dep5_stanza prefix path out)
  set(found 0)
  foreach(i RANGE 1 ${${prefix}_files})
    foreach(regex IN LISTS ${prefix}_${i}_patterns)
      if(path MATCHES "${regex}")
        set(found ${i})
        break()
      endif()
    endforeach()
  endforeach()
  if(found EQUAL 0)
    message(FATAL_ERROR "no stanza of the copyright file of ${prefix} holds ${path}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The source file that an object names in its debug information, or "" for
# one without (an import stub).
function(source_of object out)
  execute_process(COMMAND ${OBJDUMP} --dwarf=info ${object} OUTPUT_VARIABLE dwarf ERROR_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  set(source "")
  if(dwarf MATCHES "DW_AT_name[^\n]*: ([^\n]+)\n")
    string(REGEX REPLACE "^\\./" "" source "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${source}" PARENT_SCOPE)
endfunction()

set(listing "")
set(notices "")        # the parts named so far, in order
set(dll_parts "")
foreach(pair IN LISTS MAPS)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 binary)
  list(GET pair 1 map)
  # ld's map: "archive(member)" for each member taken, at its start, and
  # "LOAD file.o" for each object linked whole. lld's log (link_log.sh):
  # "Reading file" for each object and archive that it opened, and
  # "Loaded archive(member)", by the archive's file name, for each member
  # taken. Files of the build tree, whose paths are relative, are
  # dtsconv's own.
  file(STRINGS ${map} taken REGEX "^/[^(]+\\.a\\([^)]+\\)")
  file(STRINGS ${map} objects REGEX "^LOAD /.+\\.o$")
  file(STRINGS ${map} read REGEX "^Reading .+\\.(o|a)$")
  file(STRINGS ${map} loaded REGEX "^Loaded [^ (]+\\.a\\([^)]+\\)$")
  foreach(input IN LISTS read)
    string(REGEX REPLACE "^Reading " "" input "${input}")
    if(input MATCHES "\\.a$")
      cmake_path(GET input FILENAME name)
      set(archive_${name} ${input})
    elseif(input MATCHES "^/")
      list(APPEND objects "LOAD ${input}")
    endif()
  endforeach()
  foreach(input IN LISTS loaded)
    string(REGEX MATCH "^Loaded ([^ (]+)\\(([^)]+)\\)$" input "${input}")
    set(archive ${CMAKE_MATCH_1})
    set(member ${CMAKE_MATCH_2})
    if(NOT DEFINED archive_${archive})
      message(FATAL_ERROR "${map}: lld loaded ${archive}(${member}) from no archive that it read")
    endif()
    if(archive_${archive} MATCHES "^/")
      list(APPEND taken "${archive_${archive}}(${member})")
    endif()
  endforeach()
  set(inputs "")
  foreach(input IN LISTS taken objects)
    if(input MATCHES "^LOAD (.+)$")
      file(REAL_PATH ${CMAKE_MATCH_1} file)
      list(APPEND inputs "${file}|")
    elseif(input MATCHES "^(/[^(]+\\.a)\\(([^)]+)\\)")
      file(REAL_PATH ${CMAKE_MATCH_1} file)
      list(APPEND inputs "${file}|${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  if(NOT inputs)
    message(FATAL_ERROR "${map} names no file of the toolchain")
  endif()

  set(rows "")
  set(parts_of_binary "")
  foreach(input IN LISTS inputs)
    string(REPLACE "|" ";" input "${input}")
    list(GET input 0 file)
    list(GET input 1 member)
    if(NOT DEFINED package_of_${file})
      execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:]+): ")
        message(FATAL_ERROR "no Debian package holds ${file}, which ${binary} links")
      endif()
      string(REPLACE ", " ";" owners "${CMAKE_MATCH_1}")
      list(GET owners 0 package_of_${file})
    endif()
    set(package ${package_of_${file}})
    if(NOT DEFINED version_of_${package})
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                      OUTPUT_VARIABLE version_of_${package} COMMAND_ERROR_IS_FATAL ANY)
      file(READ /usr/share/doc/${package}/copyright head LIMIT 200)
      set(dep5_${package} FALSE)
      if(head MATCHES "^Format: https?://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/?\n")
        set(dep5_${package} TRUE)
        dep5_read(/usr/share/doc/${package}/copyright ${package})
      endif()
    endif()
    cmake_path(GET file FILENAME name)

    # What the file or member holds: its source file and the stanza that
    # states that file's licence, or the parts of GCC's run time.
    if(dep5_${package})
      set(object ${file})
      if(NOT member STREQUAL "")
        string(MAKE_C_IDENTIFIER ${name} folder)
        set(object ${work}/${folder}/${member})
        if(NOT EXISTS ${object})
          file(MAKE_DIRECTORY ${work}/${folder})
          execute_process(COMMAND ${AR} x ${file} ${member} WORKING_DIRECTORY ${work}/${folder}
                          COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endif()
      source_of(${object} source)
      dep5_stanza(${package} "${source}" stanza)
      set(part ${package}_${stanza})
      if(NOT DEFINED ${part}_title)
        set(${part}_licence "${${package}_${stanza}_licence}")
        set(first "${${package}_${stanza}_first}")
        if(first STREQUAL "*")
          set(first "every file that no other notice names")
        endif()
        set(${part}_title "${${package}_upstream} (${package}): ${first}")
        set(body "${${package}_${stanza}_body}")
        if(body STREQUAL "")
          set(body "${${package}_licence_${${part}_licence}}")
        endif()
        set(${part}_text "Copyright: ${${package}_${stanza}_copyright}\n\n${body}")
        set(${part}_asks TRUE)
        if(${part}_licence STREQUAL "public-domain")
          set(${part}_asks FALSE)
        endif()
      endif()
      set(parts ${part})
      if(NOT source STREQUAL "")
        list(APPEND sources_${part} ${source})
      endif()
      if(source STREQUAL "" AND member STREQUAL "")
        set(what "${name}: names no source file")
      elseif(source STREQUAL "")
        set(what "${name}: an import stub")
      else()
        set(what "${name}: ${source}")
      endif()
    else()
      gcc_parts(${name} "${member}" parts)
      if(member STREQUAL "")
        set(what "${name}")
      else()
        set(what "${name}(${member})")
      endif()
    endif()
    set(numbers "")
    foreach(part IN LISTS parts)
      if(NOT part IN_LIST notices)
        list(APPEND notices ${part})
      endif()
      list(FIND notices ${part} number)
      math(EXPR number "${number} + 1")
      list(APPEND numbers "<open>${number}<close>")
      list(APPEND parts_of_binary ${part})
      list(APPEND holders_${part} ${binary})
    endforeach()
    list(JOIN numbers " " numbers)
    list(APPEND rows "  ${what}, from ${package} ${version_of_${package}} ${numbers}")
  endforeach()
  # The import stubs of one library, and the members of one source file,
  # once each.
  list(REMOVE_DUPLICATES rows)
  list(SORT rows)
  list(JOIN rows "\n" rows)
  string(APPEND listing "${binary}:\n${rows}\n\n")
  if(binary MATCHES "\\.dll$")
    list(APPEND dll_parts ${parts_of_binary})
  endif()
endforeach()

# Each part once, with its licence, the binaries that hold it, and its notice.
set(texts "")
set(number 0)
set(asked "")
foreach(part IN LISTS notices)
  math(EXPR number "${number} + 1")
  list(REMOVE_DUPLICATES holders_${part})
  list(JOIN holders_${part} ", " holders)
  # A stanza that names files one by one is titled after those that went
  # in, not after the first file it names, which may be one that did not.
  if(DEFINED sources_${part} AND NOT ${part}_title MATCHES "[*?]|every file")
    list(REMOVE_DUPLICATES sources_${part})
    list(SORT sources_${part})
    list(JOIN sources_${part} ", " linked)
    string(REGEX REPLACE ": .*$" ": ${linked}" ${part}_title "${${part}_title}")
  endif()
  string(APPEND texts "\n==== <open>${number}<close> ${${part}_title}\nLicence: ${${part}_licence}\nIn: ${holders}\n\n${${part}_text}\n")
  if(${part}_asks AND part IN_LIST dll_parts)
    list(APPEND asked "<open>${number}<close>")
  endif()
endforeach()
list(JOIN asked ", " asked)

set(text "${TITLE}

dtsconv.dll and dtshost.exe hold dtsconv's own code, under the MIT License
(LICENSE), linked statically with parts of the toolchain. For each binary,
every file of the toolchain that went in, by the source file it was
compiled from where it names one, with the Debian package it came from and
the number of the notice below that states its licence:

${listing}With dtsconv.dll alone: a host that ships dtsconv.dll without the rest of
this package ships with it LICENSE and the notices ${asked} below,
whose licences ask that the notice go with the binary; the other parts of
dtsconv.dll ask for none.
${texts}")
unprotect(text "${text}")
file(WRITE ${OUTPUT} "${text}")
