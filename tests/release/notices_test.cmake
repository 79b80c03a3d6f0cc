# notices_test.cmake -- what write_notices.cmake makes of link maps of each
# kind, ld's and lld's: each part that a member holds gets its notice (Ryu
# within libstdc++'s to_chars, gdtoa's licence within libmingwex, the
# stanza "Files: *" for an import stub and for an object without code),
# and a file whose licence it does not know, of GCC's or of no package,
# fails.
#
# cmake -DWORK=dir -DAR=... -DOBJDUMP=... -DGCC_DIR=dir -DMINGW_DIR=dir -P notices_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(problems "")

# expect(NAME MAP-LINES STATUS PATTERN...): write_notices.cmake on a map of
# one binary, NAME.exe, holding MAP-LINES exits with STATUS (0 or "fails"),
# and its NOTICES.txt, or its error, matches each PATTERN.
function(expect name lines status)
  file(WRITE ${WORK}/${name}.map "${lines}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK}/${name}.txt "-DTITLE=${name}"
                          -DMAPS=${name}.exe=${WORK}/${name}.map -DAR=${AR} -DOBJDUMP=${OBJDUMP}
                          -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_notices.cmake
                  RESULT_VARIABLE exit ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(status STREQUAL "fails")
    set(got "${said}")
    if(exit EQUAL 0)
      string(APPEND problems "${name}: write_notices.cmake succeeded\n")
    endif()
  else()
    set(got "")
    if(EXISTS ${WORK}/${name}.txt)
      file(READ ${WORK}/${name}.txt got)
    endif()
    if(NOT exit EQUAL 0)
      string(APPEND problems "${name}: write_notices.cmake failed: ${said}\n")
    endif()
  endif()
  foreach(pattern IN LISTS ARGN)
    if(NOT got MATCHES "${pattern}")
      string(APPEND problems "${name}: no '${pattern}' in\n${got}\n")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

expect(ryu "${GCC_DIR}/libstdc++.a(floating_to_chars.o)\n" 0
       "libstdc\\+\\+\\.a\\(floating_to_chars\\.o\\), from [^\n]+ \\[1\\] \\[2\\]\n"
       "==== \\[2\\] Ryu, by Ulf Adams" "Licence: Apache-2.0 OR BSL-1.0")
expect(gdtoa_and_a_stub "${MINGW_DIR}/libmingwex.a(lib32_libmingwex_a-gdtoa.o)
${MINGW_DIR}/libkernel32.a(libkernel32s00276.o)\n" 0
       "libmingwex\\.a: mingw-w64-crt/gdtoa/gdtoa\\.c, from mingw-w64-i686-dev [^\n]+ \\[1\\]\n"
       "libkernel32\\.a: an import stub, from mingw-w64-i686-dev [^\n]+ \\[2\\]\n"
       "Licence: Lucent\n" "Copyright: 1997-2001 Lucent Technologies\n\nPermission to use, copy"
       "Licence: ZPL-2.1\n" "\n   1\\. Redistributions in source code")
# lld's log, as link_log.sh keeps it: the archive by the path it was read
# from, the member by the archive's name; the build tree's own files and
# archives, by relative paths, are left out.
expect(lld_log "Reading ${MINGW_DIR}/crtbegin.o
Reading interface/CMakeFiles/dtsconv.dir/lifecycle.cpp.obj
Reading ${GCC_DIR}/libstdc++.a
Reading libdts_host.a
Loaded libstdc++.a(floating_to_chars.o)
Loaded libdts_host.a(host_call.cpp.obj)\n" 0
       "lld_log\\.exe:\n  crtbegin\\.o: names no source file, from mingw-w64-i686-dev [^\n]+ \\[3\\]\n"
       "  libstdc\\+\\+\\.a\\(floating_to_chars\\.o\\), from [^\n]+ \\[1\\] \\[2\\]\n\n"
       "==== \\[2\\] Ryu, by Ulf Adams")
expect(lld_member_of_no_archive "Loaded libgcc.a(_chkstk_ms.o)\n" fails
       "lld loaded libgcc\\.a\\(_chkstk_ms\\.o\\) from no archive that it read")
expect(unknown_part_of_gcc "${GCC_DIR}/libquadmath.a(quadmath_snprintf.o)\n" fails
       "knows no licence of libquadmath\\.a\\(quadmath_snprintf\\.o\\)")
file(WRITE ${WORK}/own.o "")
expect(no_package "LOAD ${WORK}/own.o\n" fails "no Debian package holds ${WORK}/own\\.o")

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "Ryu, gdtoa and an import stub noticed, from ld's map and from lld's log; parts of unknown licence refused")
