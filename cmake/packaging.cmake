# packaging.cmake -- what `cmake --install` puts in place, and the ZIP of it.
#
#   bin/      dtsconv.dll and the dtshost tool, side by side so that the tool
#             finds the library
#   lib/      the import library dtsconv.lib and the export list dtsconv.def
#   include/  dtsconv.h
#   README.md and LICENSE
install(TARGETS dtsconv dtshost
        RUNTIME DESTINATION bin
        LIBRARY DESTINATION lib
        ARCHIVE DESTINATION lib)
install(FILES ${DTS_DEF_FILE} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/dtsconv.h DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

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
include(CPack)
