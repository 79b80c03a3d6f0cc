# library_warnings.cmake -- the strict flags for the library's own code.
set(DTS_LIBRARY_OPTIONS -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror
    -fno-exceptions -fno-rtti -mincoming-stack-boundary=2)
