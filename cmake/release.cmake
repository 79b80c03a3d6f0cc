# release.cmake -- the shipped binaries as release files: the same bytes from
# every build of the same source, and no debug information in them.
#
# Included before the targets are made, so that its options reach all of them.
# Every build of one source gives the same dtsconv.dll, dtsconv.lib,
# dtshost.exe and ZIPs, whatever its folder and its time, so that a user can
# build from the source of a release and compare checksums with what shipped:
# - ld writes no link time into the PE header and the export directory;
# - the paths of the source and build folders, which the debug information
#   and __FILE__ hold, are written as /dtsconv and /dtsconv/build;
# - llvm-dlltool writes dtsconv.lib from the .def alone: no path, no time
#   (interface/CMakeLists.txt);
# - objcopy stamps the current time into a PE file it writes, unless
#   SOURCE_DATE_EPOCH says otherwise: 0, the time that ld leaves;
# - the ZIPs are rewritten in a fixed order with fixed times
#   (reproducible_zip.cmake).
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
  # No code of ours or of the run time registers a structured exception
  # handler: gcc's i386 code unwinds by DWARF tables, and dtshost's fault
  # guard is the process's unhandled exception filter. NO_SEH says so, and Windows then calls no
  # handler that a fault might plant in the image (check_pe_flags.cmake
  # holds each binary to it); ld writes no SafeSEH table, the other way.
  set(DTS_NO_SEH LINKER:--no-seh)
  # The later map wins where both match: the build folder may lie inside the
  # source folder.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/dtsconv>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=/dtsconv/build>")
  # Debug information for the code that ships, which dts_release_binary
  # moves out of the binaries into debug files of their own. -g changes no
  # instruction; the tests keep their larger objects free of it.
  set(DTS_SHIPPED_CODE dtsconv dts_conversions dtshost dtshost_parts dtshost_reference dts_host)
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<IN_LIST:$<TARGET_PROPERTY:NAME>,${DTS_SHIPPED_CODE}>>:-g>")
endif()

# dts_release_binary(TARGET): after each link, the debug information of
# TARGET goes into TARGET's file name plus .debug, and the binary itself is
# stripped of it and of its symbols, with a .gnu_debuglink section that names
# the debug file and holds its checksum, so that a debugger finds it beside
# the binary. The stripped file is the one the tests run and the package
# holds. `cmake --install` puts the debug files in place with the component
# debug only, and cpack writes them into a ZIP of their own. The link also
# writes a map, TARGET.map, for the notices. (A POST_BUILD step must be
# added in the folder where its target is made.)
function(dts_release_binary target)
  if(NOT WIN32)
    return()
  endif()
  set(binary $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${binary}.debug ${binary}
    VERBATIM)
  install(FILES ${binary}.debug DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug EXCLUDE_FROM_ALL)
  # ld's map of the link names every file of the toolchain that went in:
  # NOTICES.txt lists them with their licences (packaging.cmake). It
  # changes no byte of the binary.
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE LINKER:-Map,${map})
  set_property(GLOBAL APPEND PROPERTY DTS_LINK_MAPS "$<TARGET_FILE_NAME:${target}>=${map}")
endfunction()
