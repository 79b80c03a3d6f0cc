# header_checks.cmake -- every header compiled on its own, as a source of the
# target it belongs to is compiled: with that target's include folders,
# definitions and options, and nothing more. A header that includes across a
# forbidden edge, or that leans on what its includer included before it,
# fails the build.
#
# CMake's header sets do the work (VERIFY_INTERFACE_HEADER_SETS): for each
# header of a set, a source of one line that includes it, in an object
# library that takes the usage requirements of the set's target. The sets sit
# on INTERFACE targets of their own, which give exactly what the owning
# target compiles with: the owner's usage requirements are only what it gives
# its users, without its private folders and options, and a set on a target
# that is installed would have to be installed with it.
#
# dts_header_checks builds them all, as part of every build unless
# DTS_HEADER_CHECKS is OFF: a build that only makes the shipped files again,
# the reproducibility test's, needs no checks of the source.
option(DTS_HEADER_CHECKS "Compile every header alone, as a source of its target, in every build" ON)
if(DTS_HEADER_CHECKS)
  add_custom_target(dts_header_checks ALL)
else()
  add_custom_target(dts_header_checks)
endif()

# dts_check_headers(TARGET target [OPTIONS option...] [BASE_DIRS dir...]
#                   HEADERS header...)
# Each header compiled alone as a source of TARGET. An INTERFACE target
# compiles nothing of its own: its headers are compiled with what it gives its
# users, and OPTIONS. A header is named below the current source folder, or
# below one of BASE_DIRS, which the target must see anyway: CMake adds them to
# the include folders of the check, which includes each header by its name.
function(dts_check_headers)
  cmake_parse_arguments(PARSE_ARGV 0 CHECK "" "TARGET" "OPTIONS;BASE_DIRS;HEADERS")
  if(NOT CHECK_BASE_DIRS)
    set(CHECK_BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(check ${CHECK_TARGET}_header_check)
  add_library(${check} INTERFACE)
  get_target_property(type ${CHECK_TARGET} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${check} INTERFACE ${CHECK_TARGET})
  else()
    # The target's own properties: what its sources compile with, its
    # private folders and the usage requirements of what it links included.
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set_property(TARGET ${check} PROPERTY INTERFACE_${property}
                   "$<TARGET_PROPERTY:${CHECK_TARGET},${property}>")
    endforeach()
  endif()
  target_compile_options(${check} INTERFACE ${CHECK_OPTIONS})
  target_sources(${check} INTERFACE FILE_SET HEADERS BASE_DIRS ${CHECK_BASE_DIRS}
                 FILES ${CHECK_HEADERS})
  set_target_properties(${check} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  # CMake makes the verification target when it generates the build, as
  # EXCLUDE_FROM_ALL; the dependency by name puts it into every build.
  add_dependencies(dts_header_checks ${check}_verify_interface_header_sets)
endfunction()
