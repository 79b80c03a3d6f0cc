# version_resource.cmake -- the version header and the DLL's VERSIONINFO.
#
# project(VERSION) is the one place the version is set: dtsconv_version.h is
# written from it, and the resource and the host tool include that header.
set(DTS_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/interface/version.h.in ${DTS_GENERATED_DIR}/dtsconv_version.h
               @ONLY)
if(WIN32)
  target_sources(dtsconv PRIVATE ${PROJECT_SOURCE_DIR}/interface/version.rc)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/interface/version.rc TARGET_DIRECTORY dtsconv APPEND PROPERTY
               INCLUDE_DIRECTORIES ${DTS_GENERATED_DIR})
endif()
target_include_directories(dtshost PRIVATE ${DTS_GENERATED_DIR})
