# googletest.cmake -- GoogleTest for the tests of this build.
#
# For Windows it is built from Debian's source with this build's own
# toolchain, so that the same tests run natively and under wine. Its code is
# not what the tests check, and they spend next to no time in it, so it is
# not optimised: -O0 compiles it in half the time of the Release -O3.
#
# For i386 Linux the tests link Debian's own build (libgtest-dev:i386), which
# has no sanitizer in it: AddressSanitizer and UBSan check the code that they
# compile, the tests' and the library's, and catch what that code does
# whether or not GoogleTest is instrumented (libstdc++ annotates no
# containers for AddressSanitizer, so both sides agree on every layout).
# ThreadSanitizer wants every object instrumented, so the thread test of the
# threads64 preset builds it from source as on Windows.
if(WIN32 OR DTS_CONVERSIONS_ONLY)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(WIN32)
    target_compile_options(gtest PRIVATE -O0)
    target_compile_options(gtest_main PRIVATE -O0)
  endif()
else()
  find_package(GTest 1.12 CONFIG REQUIRED)
endif()
include(GoogleTest)
