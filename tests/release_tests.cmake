# release_tests.cmake -- tests of the release files: the protections of the
# PE files, a consumer project built against the CMake package, and two
# builds giving the same bytes. Included from tests/CMakeLists.txt; the
# package's contents are checked in delivery_tests.cmake.
if(NOT WIN32)
  return()
endif()

# The DLL and the tool as Windows loads them: at any address, with their
# relocations, their data never run, no section writable and executable,
# no structured exception handler.
set(check_pe_flags -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_flags.cmake)
# The shipped binaries also carry the image version of the release, and
# their header's checksum is the file's.
foreach(target dtsconv dtshost)
  add_test(NAME pe_flags_${target}
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DIMAGE_VERSION=${DTS_IMAGE_MAJOR}.${DTS_IMAGE_MINOR}
                   ${check_pe_flags})
  add_test(NAME pe_checksum_${target}
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DCHECK=ON
                   -P ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.cmake)
endforeach()
# pe_checksum.cmake reads the checksum that lld writes into a binary that
# nothing rewrites after, one of the tests' broken copies, and sees a
# checksum that is not the file's.
if(DTS_LINKER_WRITES_PDB)
  add_test(NAME pe_checksum_as_lld_computes
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:broken_wrong_answer> -DCHECK=ON
                   -P ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.cmake)
endif()
set(altered ${CMAKE_CURRENT_BINARY_DIR}/altered_checksum.dll)
add_test(NAME pe_checksum_sees_a_change
         COMMAND sh -c "cp \"$1\" \"$2\" && printf x | dd of=\"$2\" bs=1 seek=1000 conv=notrunc status=none && shift 2 && \"$@\""
                 sh $<TARGET_FILE:dtsconv> ${altered}
                 ${CMAKE_COMMAND} -DBINARY=${altered} -DCHECK=ON -P ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.cmake)
set_tests_properties(pe_checksum_sees_a_change PROPERTIES PASS_REGULAR_EXPRESSION "computed")
# The same check on a copy of the DLL whose .data is made executable too.
set(tampered ${CMAKE_CURRENT_BINARY_DIR}/writable_code.dll)
add_test(NAME pe_flags_see_writable_code
         COMMAND sh -c "\"$0\" --set-section-flags .data=alloc,load,code,data \"$1\" \"$2\" && shift 2 && \"$@\""
                 ${CMAKE_OBJCOPY} $<TARGET_FILE:dtsconv> ${tampered}
                 ${CMAKE_COMMAND} -DBINARY=${tampered} ${check_pe_flags})
set_tests_properties(pe_flags_see_writable_code PROPERTIES
                     PASS_REGULAR_EXPRESSION "section \\.data is both writable and executable")
# And on a library linked without --no-seh, one of the tests' broken copies.
add_test(NAME pe_flags_see_seh COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:broken_wrong_answer> ${check_pe_flags})
set_tests_properties(pe_flags_see_seh PROPERTIES PASS_REGULAR_EXPRESSION "it is not NO_SEH")

# A host project built with find_package against the ZIP, unpacked: a
# prefix in another place than the one cpack installed to.
add_test(NAME package_consumer
         COMMAND ${CMAKE_COMMAND} -DPACKAGE=${DTS_PACKAGE}
                 -DDLL=$<TARGET_FILE:dtsconv>
                 -DIMPORT_LIBRARY=${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:dtsconv>
                 -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
                 -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${PROJECT_BINARY_DIR}/consumer-check
                 -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DGENERATOR=${CMAKE_GENERATOR}
                 -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_consumer.cmake)
set_tests_properties(package_consumer PROPERTIES FIXTURES_REQUIRED package TIMEOUT 300)

# A clean build, from a copy in another folder and at another time, gives
# the bytes of the tested tree. It is made first of all: it is the longest
# test of the tree.
cmake_path(RELATIVE_PATH CMAKE_TOOLCHAIN_FILE BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE toolchain)
set(copy ${PROJECT_BINARY_DIR}/reproducible-check/clean-copy-in-another-folder)
add_test(NAME reproducible_build.clean_copy
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DFOLDER=${copy}
                 -DTOOLCHAIN=${toolchain} -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                 -P ${PROJECT_SOURCE_DIR}/cmake/clean_copy_build.cmake)
set_tests_properties(reproducible_build.clean_copy PROPERTIES FIXTURES_SETUP reproducible_copy
                                                              COST 1000 TIMEOUT 600)
file(RELATIVE_PATH package ${PROJECT_BINARY_DIR} ${DTS_PACKAGE})
if(DTS_LINKER_WRITES_PDB)
  set(debug_files dtsconv.pdb dtshost.pdb)
else()
  set(debug_files dtsconv.dll.debug dtshost.exe.debug)
endif()
add_test(NAME reproducible_build
         COMMAND ${CMAKE_COMMAND} -DCLEAN=${copy} -DBUILT=${PROJECT_BINARY_DIR} -DPACKAGE=${package}
                 "-DDEBUG_FILES=${debug_files}"
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_reproducible.cmake)
set_tests_properties(reproducible_build PROPERTIES FIXTURES_REQUIRED "package;reproducible_copy")
