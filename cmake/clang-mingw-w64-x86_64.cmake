# Cross-compiling for 64-bit Windows with Debian's clang, on the runtime of
# Debian's mingw-w64 GCC (posix threads): its libstdc++ and libgcc (which use
# winpthreads), the mingw-w64 headers and import libraries. Its programs
# link with lld, which writes the PDBs a Windows debugger reads
# (cmake/Release.cmake): this is the build the release ships.
#
# clang's MinGW driver finds a GCC installation by its version folder
# (lib/gcc/x86_64-w64-mingw32/<version>); Debian names that folder
# "12-posix", which clang does not take for a version, and then falls back on
# /usr as the sysroot (host headers in the search path, no libstdc++). So the
# paths are asked of the posix GCC driver and handed to clang explicitly:
#   - sysroot: the mingw-w64 tree (headers, crt objects, import libraries);
#   - libstdc++'s headers: as standard C++ include directories, which come
#     after the project's own and before clang's and the mingw-w64 headers
#     (the order libstdc++'s <cstdlib>-style wrappers need);
#   - GCC's library folder on the link line (libstdc++, libgcc, libgcc_eh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LM_MINGW_TRIPLE x86_64-w64-mingw32)
set(LM_MINGW_GCC ${LM_MINGW_TRIPLE}-g++-posix)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${LM_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${LM_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${LM_MINGW_TRIPLE}-windres)
set(LM_LINKER lld)
# The mingw-w64 binutils, as with GCC, rather than the LLVM tools CMake would
# pick for clang: the tests read export tables in GNU objdump's format, and
# resource-only libraries link with GNU ld (cmake/Release.cmake).
foreach(tool ar ranlib nm objdump objcopy strip dlltool addr2line readelf ld)
  string(TOUPPER ${tool} var)
  if(tool STREQUAL "ld")
    set(var LINKER)
  endif()
  find_program(CMAKE_${var} ${LM_MINGW_TRIPLE}-${tool} REQUIRED)
endforeach()

# GCC's library folder, e.g. /usr/lib/gcc/x86_64-w64-mingw32/12-posix.
execute_process(COMMAND ${LM_MINGW_GCC} -print-libgcc-file-name
                OUTPUT_VARIABLE lm_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE lm_result)
if(NOT lm_result EQUAL 0 OR NOT EXISTS "${lm_libgcc}")
  message(FATAL_ERROR "clang toolchain: ${LM_MINGW_GCC} is needed for its runtime (libstdc++, libgcc)")
endif()
get_filename_component(LM_MINGW_GCC_LIBDIR "${lm_libgcc}" DIRECTORY)
# The mingw-w64 tree, e.g. /usr/x86_64-w64-mingw32: the folder above the crt's lib/.
execute_process(COMMAND ${LM_MINGW_GCC} -print-file-name=crt2.o
                OUTPUT_VARIABLE lm_crt2 OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(lm_mingw_lib "${lm_crt2}" DIRECTORY)
get_filename_component(LM_MINGW_SYSROOT "${lm_mingw_lib}/.." REALPATH)
if(NOT EXISTS "${LM_MINGW_SYSROOT}/include/windows.h")
  message(FATAL_ERROR "clang toolchain: no mingw-w64 headers under '${LM_MINGW_SYSROOT}'")
endif()
set(lm_cxx_include "${LM_MINGW_GCC_LIBDIR}/include/c++")
if(NOT EXISTS "${lm_cxx_include}/${LM_MINGW_TRIPLE}/bits/c++config.h")
  message(FATAL_ERROR "clang toolchain: no libstdc++ headers under '${lm_cxx_include}'")
endif()

set(CMAKE_SYSROOT "${LM_MINGW_SYSROOT}")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    "${lm_cxx_include}" "${lm_cxx_include}/${LM_MINGW_TRIPLE}" "${lm_cxx_include}/backward")

set(CMAKE_FIND_ROOT_PATH "${LM_MINGW_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Statically linked runtime, as with GCC: the programs need nothing but system
# DLLs (and the monitor the server-link DLL). -pthread puts winpthreads in the
# runtime's library group, as the posix GCC driver always does. The runtime
# flags are marked as possibly unused: the resource-only libraries link with
# -nostdlib, where clang would warn about each of them.
set(lm_link "-L${LM_MINGW_GCC_LIBDIR} -static --start-no-unused-arguments -pthread -static-libgcc -static-libstdc++ --end-no-unused-arguments")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${lm_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${lm_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${lm_link}")
# Tests and tools run through the Wine bench.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
