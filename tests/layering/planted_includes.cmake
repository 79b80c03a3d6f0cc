# planted_includes.cmake -- each target sees only the folders it may use.
# cmake -DSOURCE=... -DBUILT=... -DWORK=... -P planted_includes.cmake
#
# For each edge below, a one-line file that includes the header is compiled
# with the very command that compiles a source of the target, as
# compile_commands.json records it (its include folders, definitions and
# flags), with -fsyntax-only in place of its output. A forbidden edge must
# fail for want of the header; an allowed one must compile, which shows that
# the command works at all.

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

file(READ ${BUILT}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# compile_command(SOURCE OUT_VAR): the compile command of SOURCE, as a list,
# without its -o and -c arguments.
function(compile_command source out_var)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file STREQUAL "${SOURCE}/${source}")
      string(JSON command GET "${commands}" ${i} command)
      separate_arguments(arguments UNIX_COMMAND "${command}")
      set(kept "")
      set(skip_next FALSE)
      foreach(argument IN LISTS arguments)
        if(skip_next)
          set(skip_next FALSE)
        elseif(argument STREQUAL "-o" OR argument STREQUAL "-c")
          set(skip_next TRUE)
        else()
          list(APPEND kept "${argument}")
        endif()
      endforeach()
      set(${out_var} "${kept}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${source}: not in ${BUILT}/compile_commands.json")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(wrong "")
foreach(edge IN LISTS edges)
  separate_arguments(edge UNIX_COMMAND "${edge}")
  list(GET edge 0 source)
  list(GET edge 1 header_path)
  list(GET edge 2 expected)
  # A header that moved would make a forbidden edge fail for the wrong reason.
  if(NOT EXISTS ${SOURCE}/${header_path} AND NOT EXISTS ${BUILT}/${header_path})
    message(FATAL_ERROR "${header_path}: no such header in ${SOURCE} or ${BUILT}")
  endif()
  cmake_path(GET header_path FILENAME header)
  cmake_path(GET source STEM stem)
  set(planted ${WORK}/${stem}_includes_${header}.cpp)
  file(WRITE ${planted} "#include \"${header}\"\n")
  compile_command(${source} command)
  execute_process(COMMAND ${command} -fsyntax-only ${planted}
                  WORKING_DIRECTORY ${BUILT} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    set(outcome compiles)
  elseif(output MATCHES "${header}'?:? (No such file or directory|file not found)")
    set(outcome fails)
  else()
    set(outcome "fails for another reason than the missing header:\n${output}")
  endif()
  message(STATUS "${source} -> ${header_path}: ${outcome}")
  if(NOT outcome STREQUAL expected)
    string(APPEND wrong "  ${source} -> ${header_path}: ${expected} expected, ${outcome}\n")
  endif()
endforeach()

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
