# release.cmake -- the shipped binaries as release files: the same bytes from
# every build of the same source, and no debug information in them.
#
# Included before the targets are made, so that its options reach all of them.
# Every build of one source gives the same dtsconv.dll, dtsconv.lib,
# dtshost.exe and ZIPs, whatever its folder and its time, so that a user can
# build from the source of a release and compare checksums with what shipped:
# - the linker writes no link time into the PE header and the export
#   directory;
# - the paths of the source and build folders, which the debug information
#   and __FILE__ hold, are written as /dtsconv and /dtsconv/build;
# - llvm-dlltool writes dtsconv.lib from the .def alone: no path, no time
#   (interface/CMakeLists.txt);
# - GNU objcopy stamps the current time into a PE file it writes, unless
#   SOURCE_DATE_EPOCH says otherwise: 0, the time that ld leaves;
#   llvm-objcopy keeps the header's;
# - lld's PDB and the CodeView entry that names it hold no folder of the
#   build machine (dts_release_binary);
# - the ZIPs are rewritten in a fixed order with fixed times
#   (reproducible_zip.cmake).
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
  # The image version of the shipped binaries (dts_release_binary): the
  # major and the minor number of the VERSIONINFO (release_version.cmake),
  # those of the release, or those just below it for a pre-release.
  string(REPLACE "." ";" image_version ${DTS_FILE_VERSION})
  list(GET image_version 0 DTS_IMAGE_MAJOR)
  list(GET image_version 1 DTS_IMAGE_MINOR)
  if(DTS_LINKER_WRITES_PDB)
    # The header's checksum, which lld computes as link.exe's /release
    # does: that of every binary that llvm-objcopy does not rewrite after
    # (pe_checksum.cmake writes it for the others), and the reference that
    # the tests hold pe_checksum.cmake to.
    add_link_options(LINKER:-Xlink=-release)
  endif()
  if(DTS_LINKER_WRITES_PDB)
    # lld's defaults where they differ from GNU ld's, whose binaries shipped
    # before: the console subsystem, Windows 4.0 as the least version (the
    # tool asks for more), a stack of 2 MiB, and the DLL's preferred address.
    add_link_options(LINKER:--subsystem,console LINKER:--major-os-version,4 LINKER:--minor-os-version,0
                     LINKER:--major-subsystem-version,4 LINKER:--minor-subsystem-version,0
                     LINKER:--stack,0x200000)
  endif()
  # No code of ours or of the run time registers a structured exception
  # handler: clang's and gcc's i386 code for mingw-w64 unwinds by DWARF
  # tables, and dtshost's fault guard is the process's unhandled exception
  # filter. NO_SEH says so, and Windows then calls no handler that a fault
  # might plant in the image (check_pe_flags.cmake holds each binary to it);
  # neither linker writes a SafeSEH table, the other way.
  set(DTS_NO_SEH LINKER:--no-seh)
  # The later map wins where both match: the build folder may lie inside the
  # source folder.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/dtsconv>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=/dtsconv/build>")
  # Debug information for the code that ships, which dts_release_binary
  # moves out of the binaries into debug files of their own. -g changes no
  # instruction; the tests keep their larger objects free of it. Where lld
  # links, it is CodeView, which lld gathers into a PDB, without the
  # compiler's command line, which holds the build's folders.
  set(DTS_SHIPPED_CODE dtsconv dts_conversions dtshost dtshost_parts dtshost_reference dts_host)
  if(DTS_LINKER_WRITES_PDB)
    set(debug_options -gcodeview -g -gno-codeview-command-line)
  else()
    set(debug_options -g)
  endif()
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<IN_LIST:$<TARGET_PROPERTY:NAME>,${DTS_SHIPPED_CODE}>>:${debug_options}>")
endif()

# dts_release_binary(TARGET): the debug information of TARGET in a file of
# its own beside it, which `cmake --install` puts in place with the
# component debug only, and cpack writes into a ZIP of its own; the binary
# itself, the file that the tests run and the package holds, keeps no debug
# information and no symbols, only the name by which a debugger finds that
# file, and its header's checksum (pe_checksum.cmake). The link also writes TARGET.map, the files and archive members that
# went in, for the notices (packaging.cmake); it changes no byte of the
# binary. (A POST_BUILD step
# must be added in the folder where its target is made.)
#
# Where lld links (DTS_LINKER_WRITES_PDB), the file is TARGET's name with
# .pdb for its extension (dtsconv.pdb), which Visual Studio and WinDbg
# read, installed as a symbol store lays it out (install_symbol_store.cmake): lld writes it from the objects' CodeView, and a CodeView entry in
# the binary's debug directory names it by its file name alone
# (/pdbaltpath:%_PDB%), with the PDB's GUID and age, which lld derives from
# the bytes that it links; the binary keeps no symbol table and no DWARF.
# The PDB names the build folder /dtsconv/build (/pdbsourcepath), and the
# command line that it records names the .def by a path relative to the
# build folder, where ninja links: no folder of the build machine is in it.
#
# Elsewhere (GNU ld) the file is TARGET's file name plus .debug, with the
# DWARF that objcopy moves there; the binary keeps a .gnu_debuglink section
# that names it and holds its checksum.
function(dts_release_binary target)
  if(NOT WIN32)
    return()
  endif()
  if(DTS_LINKER_WRITES_PDB)
    # lld's MinGW driver takes GNU ld's --major-image-version and sets
    # nothing: link.exe's option does it.
    target_link_options(${target} PRIVATE LINKER:-Xlink=-version:${DTS_IMAGE_MAJOR}.${DTS_IMAGE_MINOR})
  else()
    # CMake's link rule passes GNU ld the image version of the VERSION
    # property, which would also put a version into a program's file name,
    # after the link options: among the libraries, which follow it, the
    # option wins.
    target_link_libraries(${target} PRIVATE
                          "-Wl,--major-image-version,${DTS_IMAGE_MAJOR},--minor-image-version,${DTS_IMAGE_MINOR}")
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set_property(GLOBAL APPEND PROPERTY DTS_LINK_MAPS "$<TARGET_FILE_NAME:${target}>=${map}")
  if(DTS_LINKER_WRITES_PDB)
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
      set(output_name ${target})
    endif()
    set(pdb ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${output_name}.pdb)
    file(RELATIVE_PATH pdb_path ${CMAKE_BINARY_DIR} ${pdb})
    file(RELATIVE_PATH map_path ${CMAKE_BINARY_DIR} ${map})
    target_link_options(${target} PRIVATE LINKER:--pdb=${pdb_path} LINKER:--strip-all
                        LINKER:-Xlink=-pdbaltpath:%_PDB% LINKER:-Xlink=-pdbsourcepath:/dtsconv/build)
    # lld's map names an archive member without its archive: the notices
    # read lld's own account of what it read and loaded instead.
    set_target_properties(${target} PROPERTIES RULE_LAUNCH_LINK
                          "${PROJECT_SOURCE_DIR}/cmake/link_log.sh ${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/link_log.sh)
    # --strip-all leaves the DWARF of the run time's start-up objects in
    # the binary; llvm-objcopy takes out the debug sections alone, and
    # keeps the debug directory that names the PDB.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${DTS_LLVM_OBJCOPY} --strip-debug $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -P ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.cmake
      VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${pdb})
    # The debug ZIP holds the PDB as a symbol store does.
    install(CODE "set(DTS_OBJDUMP \"${CMAKE_OBJDUMP}\")
                  set(DTS_BINARY \"$<TARGET_FILE:${target}>\")
                  set(DTS_PDB \"${pdb}\")
                  include(\"${PROJECT_SOURCE_DIR}/cmake/install_symbol_store.cmake\")"
            COMPONENT debug EXCLUDE_FROM_ALL)
    return()
  endif()
  set(binary $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${binary}.debug ${binary}
    COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} -P ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.cmake
    VERBATIM)
  install(FILES ${binary}.debug DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug EXCLUDE_FROM_ALL)
  target_link_options(${target} PRIVATE LINKER:-Map,${map})
endfunction()
