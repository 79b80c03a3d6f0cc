# check_exports.cmake -- the shared object defines exactly the names of the .def.
# cmake -DLIBRARY=... -DDEF_FILE=... -P check_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/def_exports.cmake)
dts_def_exports(${DEF_FILE} expected)

execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" entries "${symbols}")
set(exported "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${entry}")
  list(APPEND exported ${name})
endforeach()

list(SORT expected)
list(SORT exported)
if(NOT expected STREQUAL exported)
  message(FATAL_ERROR "exports differ from the .def\n  expected: ${expected}\n  exported: ${exported}")
endif()
list(LENGTH exported count)
message(STATUS "${count} exports, as the .def lists them")
