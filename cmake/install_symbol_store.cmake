# install_symbol_store.cmake -- install(CODE) of the debug component: the
# PDB of BINARY put where a symbol store keeps it, NAME.pdb/KEY/NAME.pdb
# below the prefix, KEY the GUID and the age that the binary's CodeView
# entry names (32 hex digits, then the age in hex), so that a debugger whose
# symbol path is the unpacked debug ZIP finds it.
#
# Set before: DTS_OBJDUMP, DTS_BINARY, DTS_PDB.
execute_process(COMMAND ${DTS_OBJDUMP} -p ${DTS_BINARY} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET DTS_PDB FILENAME pdb_name)
if(NOT headers MATCHES "\n\\(format RSDS signature ([0-9a-f]+) age ([0-9]+) pdb ${pdb_name}\\)\n")
  message(FATAL_ERROR "${DTS_BINARY} has no CodeView entry that names ${pdb_name}")
endif()
string(TOUPPER ${CMAKE_MATCH_1} guid)
math(EXPR age "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" age ${age})
string(TOUPPER ${age} age)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/${pdb_name}/${guid}${age} TYPE FILE FILES ${DTS_PDB})
