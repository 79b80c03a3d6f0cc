# mingw32-clang-toolchain.cmake -- the PE32 target of mingw32-toolchain.cmake,
# on the same mingw-w64 headers and run time, with clang 16 as the compiler
# and lld 16 as the linker: the win32 preset, what ships. lld writes the PDB
# that Windows debuggers read (release.cmake); GNU ld cannot, since it would
# need CodeView from the compiler, and gcc writes DWARF only.
include(${CMAKE_CURRENT_LIST_DIR}/mingw32-toolchain.cmake)
set(target i686-w64-mingw32)
find_program(DTS_CLANG clang-16 REQUIRED)
find_program(DTS_CLANGXX clang++-16 REQUIRED)
set(CMAKE_C_COMPILER ${DTS_CLANG})
set(CMAKE_CXX_COMPILER ${DTS_CLANGXX})
find_program(DTS_LLD ld.lld-16 REQUIRED)
find_program(DTS_LLVM_OBJCOPY llvm-objcopy-16 REQUIRED)
set(DTS_LINKER_WRITES_PDB ON)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER_TARGET ${target})
# With the mingw-w64 folder as its root, clang searches its own headers and
# that folder's only; without it, it would end its list with the Linux
# headers in /usr/include and take from them what mingw-w64 lacks.
set(CMAKE_SYSROOT /usr/${target})

# clang does not find gcc's C++ library for this target: the one of the
# -posix thread model, as for gcc (std::mutex), with its headers, its
# libraries and the winpthread library that it calls (-pthread).
file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${target}/*-posix)
list(SORT gcc_dirs COMPARE NATURAL)
list(POP_BACK gcc_dirs gcc_dir)
if(NOT gcc_dir)
  message(FATAL_ERROR "no /usr/lib/gcc/${target}/*-posix: install g++-mingw-w64-i686")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${gcc_dir}/include/c++ ${gcc_dir}/include/c++/${target} ${gcc_dir}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-pthread -L${gcc_dir} -fuse-ld=lld --ld-path=${DTS_LLD}")
endforeach()

# The binutils of the target, for the archives, the resources and the checks.
foreach(tool AR RANLIB NM OBJCOPY OBJDUMP STRIP DLLTOOL)
  string(TOLOWER ${tool} name)
  find_program(CMAKE_${tool} ${target}-${name} REQUIRED)
endforeach()
