# packaging.cmake -- what `cmake --install` puts in place, and the ZIP of it.
#
#   bin/      dtsconv.dll and the dtshost tool, side by side so that the tool
#             finds the library
#   lib/      the import library dtsconv.lib and the export list dtsconv.def
#   include/  dtsconv.h
#   lib/cmake/dtsconv/  the CMake package: find_package(dtsconv CONFIG)
#   README.md, CHANGELOG.md and LICENSE
#
# The ZIP is dtsconv-VERSION-win32.zip, and beside it
# dtsconv-VERSION-win32-debug.zip holds the debug files (release.cmake).
install(TARGETS dtsconv dtshost
        RUNTIME DESTINATION bin
        LIBRARY DESTINATION lib
        ARCHIVE DESTINATION lib)
install(FILES ${DTS_DEF_FILE} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/dtsconv.h DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION .)
include(${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)

# The files in the ZIPs bear the date of this version's entry in
# CHANGELOG.md: a release is not made without one.
set(DTS_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DTS_CHANGELOG})
file(STRINGS ${DTS_CHANGELOG} release_heading REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9-]+$")
if(NOT release_heading MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "CHANGELOG.md has no heading `## [${PROJECT_VERSION}] - YYYY-MM-DD`")
endif()
set(CPACK_DTS_RELEASE_DATE ${CMAKE_MATCH_1})

if(WIN32)
  set(DTS_PACKAGE_SYSTEM win32)
else()
  set(DTS_PACKAGE_SYSTEM linux32)
endif()
set(CPACK_PACKAGE_NAME dtsconv)
set(CPACK_PACKAGE_VENDOR "the dtsconv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME dtsconv-${PROJECT_VERSION}-${DTS_PACKAGE_SYSTEM})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_DTS_BUILD_DIR ${PROJECT_BINARY_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.cmake)
include(CPack)
