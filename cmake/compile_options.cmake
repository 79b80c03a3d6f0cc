# compile_options.cmake -- the processor flags of every program, and the
# strict options of the library's own code (DTS_LIBRARY_OPTIONS).

# SSE2 double arithmetic: one cvttsd2si per truncation instead of x87
# control-word changes.
add_compile_options(-msse2 -mfpmath=sse)

# Warnings, each an error, and no exceptions or run-time type information:
# nothing is thrown across the boundary, and the library asks no type at run time.
set(DTS_LIBRARY_OPTIONS -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror
    -fno-exceptions -fno-rtti)

# A host may call with a stack aligned to 4 bytes only, as i686 Windows
# promises, and the library must assume no more on entry. clang for i686
# Windows assumes just that, and realigns by itself in a frame that needs
# more, so the DLL's build takes no flag; on i386 Linux clang assumes 16
# bytes unless told otherwise (-mstack-alignment=4 gives it the DLL's
# assumption, so that the Linux builds run the DLL's code). -mstackrealign
# would realign every entry point instead, five instructions a call.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc has no such default anywhere. Nor may it keep more for the calls it
  # makes: with 16 bytes preferred, gcc realigns the stack in every function
  # that calls another, a dozen instructions per call of an entry point. The
  # library calls no C library function, and a function that does need an
  # aligned slot still realigns.
  list(APPEND DTS_LIBRARY_OPTIONS -mincoming-stack-boundary=2 -mpreferred-stack-boundary=2)
  # gcc's sinking pass moves the arithmetic on each field of a DateTimeString
  # to the end of the reading, where every digit is then held at once; with
  # seven registers they spill, and the spills realign the stack.
  list(APPEND DTS_LIBRARY_OPTIONS -fno-tree-sink)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  list(APPEND DTS_LIBRARY_OPTIONS -mstack-alignment=4)
endif()
