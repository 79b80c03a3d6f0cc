# def_exports.cmake -- the export names that a .def file lists.
#
# dts_def_exports(DEF_FILE OUT_VAR) sets OUT_VAR to the plain names of the
# .def's exports, its lines "  Name@bytes @ordinal", in the .def's order.
# The Linux build makes its version script from them, and the export check
# compares them with what the shared object defines.
function(dts_def_exports def_file out_var)
  file(STRINGS ${def_file} lines REGEX "^  [A-Za-z]+@")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^  ([A-Za-z]+)@.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
