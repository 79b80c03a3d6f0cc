# package_config.cmake -- the CMake package that `cmake --install` puts in
# lib/cmake/dtsconv/ and the ZIP holds: dtsconvConfig.cmake, with the
# imported target dtsconv::dtsconv, and its version file.
include(CMakePackageConfigHelpers)

# Where the installed files lie below the prefix, as packaging.cmake puts them.
set(DTS_PACKAGE_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
set(DTS_PACKAGE_INCLUDE include)
set(DTS_PACKAGE_PATHS DTS_PACKAGE_LOCATION DTS_PACKAGE_INCLUDE)
if(WIN32)
  set(DTS_PACKAGE_LOCATION bin/dtsconv.dll)
  set(DTS_PACKAGE_IMPLIB lib/dtsconv.lib)
  list(APPEND DTS_PACKAGE_PATHS DTS_PACKAGE_IMPLIB)
else()
  set(DTS_PACKAGE_LOCATION lib/libdtsconv.so)
endif()
set(DTS_PACKAGE_DIR lib/cmake/dtsconv)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dtsconvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake
  INSTALL_DESTINATION ${DTS_PACKAGE_DIR}
  PATH_VARS ${DTS_PACKAGE_PATHS})
# 1.x serves a request for 1.0; 32-bit code serves only a 32-bit project.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dtsconvConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dtsconvConfig.cmake ${PROJECT_BINARY_DIR}/dtsconvConfigVersion.cmake
        DESTINATION ${DTS_PACKAGE_DIR})
