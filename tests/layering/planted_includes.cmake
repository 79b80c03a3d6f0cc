# planted_includes.cmake -- each target sees only the folders it may use.
# cmake -DSOURCE=... -DBUILT=... -DWORK=... -P planted_includes.cmake
#
# The build compiles every header alone, as a source of its target is
# compiled (cmake/header_checks.cmake), so a header that includes what its
# target may not see fails to build. This test holds what those checks take
# on trust, each from the commands that compile_commands.json records (their
# include folders, definitions and flags), with -fsyntax-only in place of
# their output:
# - the folders each target is given: a one-line file that includes a header
#   across each forbidden edge must fail for want of it, with the command of
#   a source of the target; one across an allowed edge must compile, which
#   shows that the command works at all;
# - that the checks catch such an include: a copy of a header, found before
#   the header itself on the include path of its check, with an include
#   planted in it, must fail, and the same copy without it must compile;
# - that every header of the folders that this build compiles has a check,
#   and that the build compiled it (those of fuzz/ and bench/ are compiled
#   by their own presets, which build no tests);
# - that no #include climbs out of its folder with ".." or an absolute path,
#   which would reach a folder that the target was not given.

# A source of the target | the header planted in it (the path where it lives,
# in the source tree or the build tree) | compiles or fails.
set(edges
  "conversions/date_conversion.cpp conversions/day_number.h compiles"
  "conversions/date_conversion.cpp include/dtsconv.h fails"
  "conversions/date_conversion.cpp include/generated/dtsconv_version.h fails"
  "conversions/date_conversion.cpp interface/records.h fails"
  "conversions/date_conversion.cpp host/host_call.h fails"
  "interface/catalogue.cpp include/dtsconv.h compiles"
  "interface/catalogue.cpp conversions/day_number.h compiles"
  "interface/catalogue.cpp interface/records.h compiles"
  "interface/catalogue.cpp host/host_call.h fails"
  "host/host_call.cpp include/dtsconv.h compiles"
  "host/host_call.cpp host/loaded_library.h compiles"
  "host/host_call.cpp interface/records.h fails"
  "host/host_call.cpp conversions/day_number.h fails"
  "host/host_call.cpp dtshost/tool_options.h fails"
  "dtshost/dtshost.cpp include/generated/dtsconv_version.h compiles"
  "dtshost/dtshost.cpp interface/records.h fails"
  "dtshost/dtshost.cpp conversions/day_number.h fails"
  "dtshost/text_explanation.cpp conversions/day_number.h compiles"
  "dtshost/text_explanation.cpp interface/records.h fails"
  "dtshost/reference_comparison.cpp conversions/day_number.h compiles"
  "dtshost/reference_check.cpp conversions/day_number.h fails"
)

# A header, compiled alone by its check | the header planted in a copy of it.
set(planted_in_headers
  "include/dtsconv.h interface/records.h"
  "conversions/wide_fixed_layout.h include/dtsconv.h"
  "conversions/page_safe_load.h include/generated/dtsconv_version.h"
  "interface/records.h host/host_call.h"
  "host/host_call.h dtshost/tool_options.h"
  "dtshost/row_evaluator.h conversions/day_number.h"
  "testing/day_table.h include/dtsconv.h"
)

file(READ ${BUILT}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
# The files that the header checks compile, one for each header:
# .../<check>_verify_interface_header_sets/<header>.cxx.
set(check_sources "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file MATCHES "_verify_interface_header_sets/[^/]+\\.cxx$")
    list(APPEND check_sources "${file}")
  endif()
endforeach()

# compile_command(FILE OUT_VAR [OBJECT_VAR]): the compile command of FILE, as
# a list, without its -o and -c arguments; and the object it writes, below
# the build tree.
function(compile_command source out_var)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file STREQUAL "${source}")
      string(JSON command GET "${commands}" ${i} command)
      separate_arguments(arguments UNIX_COMMAND "${command}")
      set(kept "")
      set(skip_next FALSE)
      foreach(argument IN LISTS arguments)
        if(skip_next STREQUAL "-o")
          set(object "${argument}")
        endif()
        if(skip_next)
          set(skip_next FALSE)
        elseif(argument STREQUAL "-o" OR argument STREQUAL "-c")
          set(skip_next ${argument})
        else()
          list(APPEND kept "${argument}")
        endif()
      endforeach()
      set(${out_var} "${kept}" PARENT_SCOPE)
      if(ARGC GREATER 2)
        set(${ARGV2} "${object}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${source}: not in ${BUILT}/compile_commands.json")
endfunction()

# check_source(HEADER OUT_VAR): the file that the header's check compiles.
function(check_source header out_var)
  cmake_path(GET header FILENAME name)
  list(FILTER check_sources INCLUDE REGEX "/${name}\\.cxx$")
  list(LENGTH check_sources found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "${header}: ${found} header checks in ${BUILT}, not one")
  endif()
  set(${out_var} "${check_sources}" PARENT_SCOPE)
endfunction()

# outcome(HEADER OUT_VAR COMMAND...): compiles, fails (for want of HEADER), or
# why it failed otherwise.
function(outcome header out_var)
  execute_process(COMMAND ${ARGN} -fsyntax-only WORKING_DIRECTORY ${BUILT}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  cmake_path(GET header FILENAME name)
  if(status EQUAL 0)
    set(${out_var} compiles PARENT_SCOPE)
  elseif(output MATCHES "${name}'?:? (No such file or directory|file not found)")
    set(${out_var} fails PARENT_SCOPE)
  else()
    set(${out_var} "fails for another reason than the missing header:\n${output}" PARENT_SCOPE)
  endif()
endfunction()

# A header that moved would make a forbidden edge fail for the wrong reason.
function(require_header header_path)
  if(NOT EXISTS ${SOURCE}/${header_path} AND NOT EXISTS ${BUILT}/${header_path})
    message(FATAL_ERROR "${header_path}: no such header in ${SOURCE} or ${BUILT}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(wrong "")
foreach(edge IN LISTS edges)
  separate_arguments(edge UNIX_COMMAND "${edge}")
  list(GET edge 0 source)
  list(GET edge 1 header_path)
  list(GET edge 2 expected)
  require_header(${header_path})
  cmake_path(GET header_path FILENAME header)
  cmake_path(GET source STEM stem)
  set(planted ${WORK}/${stem}_includes_${header}.cpp)
  file(WRITE ${planted} "#include \"${header}\"\n")
  compile_command(${SOURCE}/${source} command)
  outcome(${header} outcome ${command} ${planted})
  message(STATUS "${source} -> ${header_path}: ${outcome}")
  if(NOT outcome STREQUAL expected)
    string(APPEND wrong "  ${source} -> ${header_path}: ${expected} expected, ${outcome}\n")
  endif()
endforeach()

foreach(plant IN LISTS planted_in_headers)
  separate_arguments(plant UNIX_COMMAND "${plant}")
  list(GET plant 0 checked)
  list(GET plant 1 header_path)
  require_header(${header_path})
  cmake_path(GET header_path FILENAME header)
  cmake_path(GET checked FILENAME name)
  check_source(${checked} source)
  compile_command(${source} command)
  # The copy, in a folder of its own at the head of the include path, is the
  # one that the check's "#include <name>" finds; its own includes still find
  # the headers beside the original, through the check's folders.
  set(copies ${WORK}/copy_of_${name})
  file(READ ${SOURCE}/${checked} text)
  list(INSERT command 1 -I${copies})
  foreach(expected compiles fails)
    file(WRITE ${copies}/${name} "${text}")
    if(expected STREQUAL "fails")
      file(APPEND ${copies}/${name} "#include \"${header}\"\n")
    endif()
    outcome(${header} outcome ${command} ${source})
    message(STATUS "the check of ${checked}, ${expected}: ${outcome}")
    if(NOT outcome STREQUAL expected)
      string(APPEND wrong "  ${checked} with ${header_path} planted: ${expected} expected, ${outcome}\n")
      break()
    endif()
  endforeach()
endforeach()

# Every header of the folders has its check, built with the tree.
set(globs "")
foreach(folder conversions dtshost host include interface testing tests)
  list(APPEND globs ${SOURCE}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE headers ${globs})
list(APPEND headers ${BUILT}/include/generated/dtsconv_version.h)
foreach(header IN LISTS headers)
  cmake_path(GET header FILENAME name)
  set(sources ${check_sources})
  list(FILTER sources INCLUDE REGEX "/${name}\\.cxx$")
  if(NOT sources)
    string(APPEND wrong "  ${header}: compiled alone by no header check\n")
    continue()
  endif()
  compile_command(${sources} command object)
  if(NOT EXISTS ${BUILT}/${object})
    string(APPEND wrong "  ${header}: its header check was not built (${object})\n")
  endif()
endforeach()
list(LENGTH headers checked)
message(STATUS "${checked} headers, each compiled alone by the build")

# climbing_includes(FILE... OUT_VAR): the lines of the files whose #include
# names a path with "..", or an absolute one, either of which would reach a
# folder that the target was not given.
function(climbing_includes out_var)
  set(found "")
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](/|[^\">]*\\.\\.)")
    foreach(line IN LISTS lines)
      list(APPEND found "${file}: ${line}")
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# The check itself must see a climbing include where there is one.
set(climbing ${WORK}/climbs.cpp)
file(WRITE ${climbing} "#include \"../interface/records.h\"\n")
climbing_includes(found ${climbing})
if(NOT found)
  message(FATAL_ERROR "the check for climbing includes missed ${climbing}")
endif()

set(globs "")
foreach(folder bench conversions dtshost fuzz host include interface testing tests)
  foreach(extension c cpp h in rc)
    list(APPEND globs ${SOURCE}/${folder}/*.${extension})
  endforeach()
endforeach()
file(GLOB_RECURSE sources ${globs})
climbing_includes(found ${sources})
foreach(line IN LISTS found)
  string(APPEND wrong "  climbs out of its folder: ${line}\n")
endforeach()
list(LENGTH sources scanned)
message(STATUS "${scanned} files scanned for includes that climb out of their folder")

if(wrong)
  message(FATAL_ERROR "the layering does not hold:\n${wrong}")
endif()
