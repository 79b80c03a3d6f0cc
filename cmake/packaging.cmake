# packaging.cmake -- what `cmake --install` puts in place, the CMake package
# of it, and the ZIP of it. The layout below the prefix, GNUInstallDirs' as
# the cache variables CMAKE_INSTALL_<DIR> set it (defaults in brackets):
#
#   BINDIR [bin]          dtsconv.dll and the dtshost tool, side by side so
#                         that the tool finds the library
#   LIBDIR [lib]          the import library dtsconv.lib, the export list
#                         dtsconv.def, and in cmake/dtsconv/ the CMake package
#   INCLUDEDIR [include]  dtsconv.h and dtsconv_version.h
#   DOCDIR [share/doc/dtsconv]  the package's README.md, host-guide.md,
#                         dtshost.md, CHANGELOG.md, LICENSE, NOTICES.txt
#                         and BUILDINFO.txt
#
# The ZIP is CPACK_PACKAGE_FILE_NAME.zip, and beside it the debug files in
# CPACK_PACKAGE_FILE_NAME-debug.zip (release.cmake) and SHA256SUMS for both.
# The ZIP also holds SHA256SUMS at its top, for its own files
# (reproducible_zip.cmake). The layout below DOCDIR adds examples/: the two
# example hosts and their CMake project. The debug ZIP holds the PDBs as a
# symbol store at the top of the prefix (release.cmake).
include(CMakePackageConfigHelpers)

# The package's name, here only: the version as the build calls itself
# (release_version.cmake), with "-" for SemVer's "+", which some download
# services and shells take badly, and the system; the DLL that gcc builds is
# not the one that ships, and its ZIP says so. The tests take the ZIP's path
# without .zip from DTS_PACKAGE: include(CPack) leaves CPACK_PACKAGE_FILE_NAME
# set to the source package's name.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DTS_PACKAGE_NAME dtsconv-${DTS_PACKAGE_VERSION}-win32-gcc)
elseif(WIN32)
  set(DTS_PACKAGE_NAME dtsconv-${DTS_PACKAGE_VERSION}-win32)
else()
  set(DTS_PACKAGE_NAME dtsconv-${DTS_PACKAGE_VERSION}-linux32)
endif()

install(TARGETS dtsconv dtsconv_header EXPORT dtsconv INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS dtshost)
install(FILES ${DTS_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/dtsconv.h ${DTS_VERSION_HEADER}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The documents for a user of the binaries: the package's own README, the
# host author's guide and the dtshost manual, none of the source's pages.
# The README and the guide are written for this build (dts_package_document);
# each is written again only when it changes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DTS_PACKAGE_BUILD win32-gcc)
else()
  set(DTS_PACKAGE_BUILD win32)
endif()
# dts_package_document(SOURCE OUTPUT): SOURCE with the ZIPs' own names put
# in, and without the parts that describe another build or the source
# tree: the lines from `<!-- only: WHAT -->` to `<!-- end only -->` stay,
# without the markers, where WHAT is this build (win32 or win32-gcc), and go
# where it is another build or "source", the page as the source shows it.
function(dts_package_document source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "dtsconv-VERSION-win32" "${DTS_PACKAGE_NAME}" text "${text}")
  set(kept "")
  set(start_marker "<!-- only: ")
  set(end_marker "<!-- end only -->\n")
  while(TRUE)
    string(FIND "${text}" "${start_marker}" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(APPEND kept "${before}")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" " -->\n" name_end)
    string(FIND "${text}" "${end_marker}" block_end)
    if(name_end EQUAL -1 OR block_end EQUAL -1)
      message(FATAL_ERROR "${source}: a `${start_marker}` without its `${end_marker}`")
    endif()
    string(LENGTH "${start_marker}" skip)
    math(EXPR name_length "${name_end} - ${skip}")
    string(SUBSTRING "${text}" ${skip} ${name_length} build)
    math(EXPR body_start "${name_end} + 5")
    math(EXPR body_length "${block_end} - ${body_start}")
    string(SUBSTRING "${text}" ${body_start} ${body_length} body)
    if(build STREQUAL DTS_PACKAGE_BUILD)
      string(APPEND kept "${body}")
    endif()
    string(LENGTH "${end_marker}" skip)
    math(EXPR rest "${block_end} + ${skip}")
    string(SUBSTRING "${text}" ${rest} -1 text)
  endwhile()
  file(WRITE ${output}.new "${kept}${text}")
  configure_file(${output}.new ${output} COPYONLY)
endfunction()
dts_package_document(${PROJECT_SOURCE_DIR}/docs/release-readme.md ${PROJECT_BINARY_DIR}/README.md)
dts_package_document(${PROJECT_SOURCE_DIR}/docs/host-guide.md ${PROJECT_BINARY_DIR}/host-guide.md)
dts_package_document(${PROJECT_SOURCE_DIR}/docs/dtshost.md ${PROJECT_BINARY_DIR}/dtshost.md)
install(FILES ${PROJECT_BINARY_DIR}/README.md ${PROJECT_BINARY_DIR}/host-guide.md ${PROJECT_BINARY_DIR}/dtshost.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example hosts: the one that the README compiles, linked to the import
# library, and one that loads the DLL at run time and reads its catalogue,
# with the CMake project that builds both.
install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/host.c
              ${PROJECT_SOURCE_DIR}/examples/loader.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# BUILDINFO.txt: the version, the commit of the source and the tools that
# the package was built with, written only when they change.
set(DTS_BUILDINFO ${PROJECT_BINARY_DIR}/BUILDINFO.txt)
include(${CMAKE_CURRENT_LIST_DIR}/build_info.cmake)
dts_write_build_info(${DTS_BUILDINFO})
install(FILES ${DTS_BUILDINFO} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# NOTICES.txt: the parts of the toolchain that the link puts into the
# binaries, and their licences (the notices test holds it to the link logs).
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/NOTICES.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The CMake package: dtsconv::dtsconv from install(EXPORT), a config file
# that checks the files the target names before it loads it, and the version
# file. A DLL stands with the programs, a shared object with the libraries;
# the linker's file is the import library, dtsconv.lib, on Windows.
set(DTS_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dtsconv)
install(EXPORT dtsconv NAMESPACE dtsconv:: FILE dtsconvTargets.cmake DESTINATION ${DTS_PACKAGE_DIR})
if(WIN32)
  set(DTS_PACKAGE_LIBRARY ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:dtsconv>)
else()
  set(DTS_PACKAGE_LIBRARY ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:dtsconv>)
endif()
set(DTS_PACKAGE_LINKER_FILE ${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:dtsconv>)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dtsconvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake.genex INSTALL_DESTINATION ${DTS_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR DTS_PACKAGE_LIBRARY DTS_PACKAGE_LINKER_FILE)
# The file names, from the target's generator expressions.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake INPUT ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake.genex)
# 1.x serves a request for 1.0; 32-bit code serves only a 32-bit project.
# A pre-release has the numbers just below its release (DTS_FILE_VERSION),
# so that a request for that release refuses it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dtsconvConfigVersion.cmake
  VERSION ${DTS_FILE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake ${PROJECT_BINARY_DIR}/dtsconvConfigVersion.cmake
        DESTINATION ${DTS_PACKAGE_DIR})

# The files in the ZIPs bear the date of the release's heading in
# CHANGELOG.md, or a pre-release's commit day (release_version.cmake).
set(CPACK_DTS_RELEASE_DATE ${DTS_RELEASE_DATE})

set(CPACK_PACKAGE_FILE_NAME ${DTS_PACKAGE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(DTS_PACKAGE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME})
# package/ holds the files of this version alone: the ZIPs of a version that
# this tree built before would stand beside a SHA256SUMS that lacks them.
file(GLOB old_packages ${CPACK_PACKAGE_DIRECTORY}/dtsconv-*.zip)
list(REMOVE_ITEM old_packages ${DTS_PACKAGE}.zip ${DTS_PACKAGE}-debug.zip)
if(old_packages)
  file(REMOVE ${old_packages} ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
endif()
set(CPACK_PACKAGE_VENDOR "the dtsconv developers")
set(CPACK_GENERATOR ZIP)
# One ZIP a component, each under the same top folder: the package, and the
# debug files of release.cmake's component debug to unpack over it.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.cmake)
include(CPack)
