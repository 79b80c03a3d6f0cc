# delivery_tests.cmake -- tests of what a host author or an administrator
# gets: the header, the import library, the dtshost tool and the package
# (the version resource is tests/windows_versions/). Included from
# tests/CMakeLists.txt.

# A host in C89 against dtsconv.h, linked against the import library
# (dtsconv.lib on Windows) or the shared object, calling every export.
add_executable(c_host c_host.c)
set_target_properties(c_host PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c_host PRIVATE -Wall -Wextra -pedantic-errors -Werror)
target_link_libraries(c_host PRIVATE dtsconv)
add_test(NAME c_host COMMAND c_host)

dts_add_test(calendar_date_test calendar_date_test.cpp)
target_link_libraries(calendar_date_test PRIVATE dtshost_parts)
dts_add_test(notifications_test notifications_test.cpp)
target_link_libraries(notifications_test PRIVATE dtshost_parts)
dts_add_test(reference_comparison_test reference_comparison_test.cpp)
target_link_libraries(reference_comparison_test PRIVATE dtshost_parts dtshost_reference)
# The fuzzers' reference from the C library (fuzz/sscanf_reference.h), which
# judges the tool's reference where glibc is the C library.
target_include_directories(reference_comparison_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
dts_add_test(judged_calls_test judged_calls_test.cpp)
target_link_libraries(judged_calls_test PRIVATE dtshost_parts dtshost_reference)
dts_add_test(check_worker_test check_worker_test.cpp)
target_link_libraries(check_worker_test PRIVATE dtshost_parts)
dts_add_test(worker_end_test worker_end_test.cpp)
target_link_libraries(worker_end_test PRIVATE dtshost_parts)
dts_add_test(row_ring_test row_ring_test.cpp)
target_link_libraries(row_ring_test PRIVATE dtshost_parts)

# Copies of the library with one fault each, which dtshost --check must
# find: broken_FAULT.dll, or broken_FAULT.so, beside dtshost. On Windows each
# gets the real library's names and ordinals, less what it lacks; a cdecl
# export has no decoration to strip.
set(broken_faults
    writes_past_slot wrong_answer stack catalogue no_examples missing_export bad_calls leap_slip faults_on_text
    illegal_instruction divides_by_zero thread_fault ebx esi edi ebp direction control_word mxcsr x87_stack
    x87_hidden
    exit0 abort throw int3 hang recursion thread memory huge_catalogue lifecycle version
    missing_parameter error_text page_end worked_row worked_row_at_page_end constructor
    writes_above needs_alignment x87_in_1900 writes_text job_registers job_stack slow
    early_memory catalogue_drift catalogue_swap catalogue_moves load_state job_result string_slot
    writes_entry past_nul short_cut past_buffer stale_buffer
    # What the tool's worker must survive.
    own_handler exit_at_unload streams_to_null closes_streams forged_report loud_exit hang_on_text)
if(NOT WIN32)
  list(APPEND broken_faults child_keeps_pipes)
endif()
if(WIN32)
  list(APPEND broken_faults raise ordinal_only ordinals handled_fault thread_attach_state
       thread_detach_state)
else()
  list(APPEND broken_faults no_descriptors)
endif()
file(STRINGS ${DTS_DEF_FILE} exports REGEX "^  [A-Za-z]+@[0-9]+ @[0-9]+$")
foreach(fault IN LISTS broken_faults)
  add_library(broken_${fault} SHARED broken_library.cpp)
  string(TOUPPER ${fault} macro)
  target_compile_definitions(broken_${fault} PRIVATE BROKEN_${macro} DTSCONV_BUILDING_LIBRARY)
  target_link_libraries(broken_${fault} PRIVATE dts_interface_headers dts_conversions)
  set_target_properties(broken_${fault} PROPERTIES PREFIX "")
  if(WIN32)
    set(def "EXPORTS\n")
    foreach(export IN LISTS exports)
      if(fault STREQUAL "missing_export" AND export MATCHES "UFEndJob@")
        continue()
      endif()
      if(fault STREQUAL "stack")
        string(REGEX REPLACE "DTSToS@4" "DTSToS" export "${export}")
      endif()
      if(fault STREQUAL "ordinal_only")
        string(APPEND export " NONAME")
      elseif(fault STREQUAL "ordinals" AND export MATCHES "^(  DTSTo[DS]@4 @)([12])$")
        # DTSToD and DTSToS swap their ordinals.
        math(EXPR swapped "3 - ${CMAKE_MATCH_2}")
        set(export "${CMAKE_MATCH_1}${swapped}")
      endif()
      string(APPEND def "${export}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/broken_${fault}.def CONTENT "${def}")
    target_link_options(broken_${fault} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/broken_${fault}.def
                                                -Wl,--kill-at)
  endif()
endforeach()

# dtshost driven as a user would: each case of the script is a test of its
# own, dtshost.CASE, named for what it checks; the cases are the script's
# "case_NAME() {" lines.
set(host_tool_script ${CMAKE_CURRENT_SOURCE_DIR}/host_tool_test.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_tool_script})
file(STRINGS ${host_tool_script} host_tool_cases REGEX "^case_[a-z0-9_]+\\(\\) {$")
list(TRANSFORM host_tool_cases REPLACE "^case_([a-z0-9_]+).*" "\\1")
foreach(case IN LISTS host_tool_cases)
  add_test(NAME dtshost.${case}
           COMMAND bash ${host_tool_script} ${case} ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:dtshost>)
  set_tests_properties(dtshost.${case} PROPERTIES ENVIRONMENT DTS_VERSION=${DTS_VERSION_TEXT}
                                                  TIMEOUT 300)
endforeach()

if(WIN32)
  # The ZIPs, made once by cpack from the built tree (the package fixture),
  # hold exactly what they should; the PDBs that lld writes are read as a
  # debugger reads them.
  set(pdb_tools "")
  if(DTS_LINKER_WRITES_PDB)
    find_program(DTS_LLVM_PDBUTIL llvm-pdbutil-16 REQUIRED)
    find_program(DTS_LLVM_SYMBOLIZER llvm-symbolizer-16 REQUIRED)
    set(pdb_tools -DPDBUTIL=${DTS_LLVM_PDBUTIL} -DSYMBOLIZER=${DTS_LLVM_SYMBOLIZER})
  endif()
  add_test(NAME package COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(package PROPERTIES FIXTURES_SETUP package TIMEOUT 300)
  add_test(NAME package_contents
           COMMAND ${CMAKE_COMMAND} -DPACKAGE=${DTS_PACKAGE}
                   -DWORK=${PROJECT_BINARY_DIR}/package-check -DBUILT=${PROJECT_BINARY_DIR}
                   -DSOURCE=${PROJECT_SOURCE_DIR} -DOBJDUMP=${CMAKE_OBJDUMP}
                   -DBINDIR=${CMAKE_INSTALL_BINDIR} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                   -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR} -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
                   ${pdb_tools} -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_contents PROPERTIES FIXTURES_REQUIRED package)
  # The same bytes under the strictest umask: cpack again, into a folder
  # of its own, gives the ZIPs and the SHA256SUMS beside them of the fixture.
  cmake_path(GET DTS_PACKAGE PARENT_PATH downloads)
  cmake_path(GET DTS_PACKAGE FILENAME zip)
  set(strict ${PROJECT_BINARY_DIR}/package-umask-077)
  add_test(NAME package_under_umask_077
           COMMAND sh -c "rm -rf \"$1\" && umask 077 && \"$0\" --config \"$2\" -B \"$1\" >/dev/null &&
                          for f in \"$3.zip\" \"$3-debug.zip\" SHA256SUMS; do
                            cmp \"$1/$f\" \"$4/$f\" || exit 1; done"
                   ${CMAKE_CPACK_COMMAND} ${strict} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${zip} ${downloads})
  set_tests_properties(package_under_umask_077 PROPERTIES FIXTURES_REQUIRED package TIMEOUT 300)
endif()

# dtshost --check against each broken copy: a test for each fault of the
# table in the script ("fault_NAME") and for each of its other cases.
set(check_faults_script ${CMAKE_CURRENT_SOURCE_DIR}/check_faults_test.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${check_faults_script})
file(STRINGS ${check_faults_script} check_fault_rows REGEX "^[a-z0-9_]+\\|(all|linux|windows)\\|")
file(STRINGS ${check_faults_script} check_fault_cases REGEX "^case_[a-z0-9_]+\\(\\) {$")
set(check_fault_names)
foreach(row IN LISTS check_fault_rows)
  string(REGEX MATCH "^([a-z0-9_]+)\\|([a-z]+)\\|" row "${row}")
  if(CMAKE_MATCH_2 STREQUAL "all" OR (WIN32 AND CMAKE_MATCH_2 STREQUAL "windows")
     OR (NOT WIN32 AND CMAKE_MATCH_2 STREQUAL "linux"))
    # A second row of a copy for the same system would run it again.
    if(fault_${CMAKE_MATCH_1} IN_LIST check_fault_names)
      message(FATAL_ERROR "check_faults_test.sh: more than one row of ${CMAKE_MATCH_1} for this system")
    endif()
    list(APPEND check_fault_names fault_${CMAKE_MATCH_1})
  endif()
endforeach()
list(TRANSFORM check_fault_cases REPLACE "^case_([a-z0-9_]+).*" "\\1")
foreach(case IN LISTS check_fault_names check_fault_cases)
  add_test(NAME check_faults.${case}
           COMMAND bash ${check_faults_script} ${case} ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:dtshost>)
  set_tests_properties(check_faults.${case} PROPERTIES TIMEOUT 300)
endforeach()
# The long tests start first, beside the short ones, so that none of them
# ends the run alone: until CTest has timed a tree's tests once (in
# CTestCostData.txt, which a fresh tree lacks), it starts those of greater
# COST first. Each waits out time limits, mostly idle, or walks the whole
# reference set more than once; its cost is about its seconds on linux32.
set(long_tests
    # A 30 s limit, and one of 3 s.
    check_faults.evaluation_keeps_every_row_before_the_end 35
    # A 30 s limit.
    check_faults.fault_hang 34
    # Three walks, of copies that break a rule of the calling convention.
    check_faults.compare_counts_a_broken_rule_as_a_difference 25
    # Two walks of a copy that differs on every text.
    dtshost.compare_holds_both_copies_to_the_records 23
    # Two limits of 8 s.
    check_faults.a_reference_text_that_ends_the_worker_is_named 20
    # Three walks.
    dtshost.compare_shows_the_first_differences 13
    # A limit of 8 s.
    check_faults.time_limit_option 12
    # Three whole --check runs.
    check_faults.the_library_s_streams_are_not_the_tool_s 11
    # A limit of 8 s.
    check_faults.compare_names_the_copy_that_ends_it 9
    # A bound of 8 s.
    dtshost.compare_shows_its_progress_on_a_terminal 8
    # A walk.
    dtshost.compare_compares_the_texts_given_first_and_always 7)
while(long_tests)
  list(POP_FRONT long_tests test cost)
  if(NOT TEST ${test})
    message(FATAL_ERROR "delivery_tests.cmake: no test ${test} to give a cost")
  endif()
  set_tests_properties(${test} PROPERTIES COST ${cost})
endwhile()
