# climbing_includes.cmake -- no #include climbs out of its folder.
# cmake -DSOURCE=... -DWORK=... -P climbing_includes.cmake
#
# The build compiles every header alone with its target's folders
# (cmake/header_checks.cmake), and each target is given only the folders it
# may use, so an include across a forbidden edge fails to build. What those
# checks cannot see is an include that names its header by a path with ".."
# or an absolute one: it reaches a folder that the target was not given.

# climbing_includes(OUT_VAR FILE...): the lines of the files whose #include
# names a path with "..", or an absolute one.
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
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "includes that climb out of their folder:\n  ${found}")
endif()
list(LENGTH sources scanned)
message(STATUS "${scanned} files scanned for includes that climb out of their folder")
