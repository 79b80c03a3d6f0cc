# release_tests.cmake -- tests of the release files: the protections of the
# PE files, a consumer project built against the CMake package, and two
# builds giving the same bytes. Included from tests/CMakeLists.txt; the
# package's contents are checked in delivery_tests.cmake.
if(NOT WIN32)
  return()
endif()

# The DLL and the tool as Windows loads them: at any address, with their
# relocations, their data never run, no section writable and executable.
foreach(target dtsconv dtshost)
  add_test(NAME pe_flags_${target}
           COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}>
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_flags.cmake)
endforeach()
# The same check on a copy of the DLL whose .data is made executable too.
add_test(NAME pe_flags_see_writable_code
         COMMAND sh -c "\"$0\" --set-section-flags .data=alloc,load,code,data \"$1\" \"$2\" && \
                        \"$3\" -DBINARY=\"$2\" -P \"$4\""
                 ${CMAKE_OBJCOPY} $<TARGET_FILE:dtsconv> ${CMAKE_CURRENT_BINARY_DIR}/writable_code.dll
                 ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR}/cmake/check_pe_flags.cmake)
set_tests_properties(pe_flags_see_writable_code PROPERTIES
                     PASS_REGULAR_EXPRESSION "section \\.data is both writable and executable")

# A host project built with find_package against an installed prefix.
add_test(NAME package_consumer
         COMMAND ${CMAKE_COMMAND} -DBUILT=${PROJECT_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DWORK=${PROJECT_BINARY_DIR}/consumer-check -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
                 -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_consumer.cmake)
set_tests_properties(package_consumer PROPERTIES TIMEOUT 300)

# Two clean builds, in other folders and at other times, give the bytes that
# shipped.
cmake_path(RELATIVE_PATH CMAKE_TOOLCHAIN_FILE BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE toolchain)
add_test(NAME reproducible_build
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILT=${PROJECT_BINARY_DIR}
                 -DWORK=${PROJECT_BINARY_DIR}/reproducible-check -DTOOLCHAIN=${toolchain}
                 -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                 -DCPACK=${CMAKE_CPACK_COMMAND} -DPACKAGE=dtsconv-${PROJECT_VERSION}-win32
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_reproducible.cmake)
set_tests_properties(reproducible_build PROPERTIES TIMEOUT 600)
