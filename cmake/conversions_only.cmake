# conversions_only.cmake -- the plain conversions alone, and their thread test.
#
# Used by the threads64 preset: ThreadSanitizer runs on x86-64 only, and the
# conversions are the code behind every export that does any work. They know
# no host records, so they build as 64-bit code unchanged.
include(${CMAKE_CURRENT_LIST_DIR}/compile_options.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/header_checks.cmake)
add_subdirectory(include)
add_subdirectory(conversions)
add_subdirectory(testing)
enable_testing()
add_subdirectory(tests/tsan)
