# Cross build for 64-bit Windows with Debian's mingw-w64 GCC, "posix" thread model (std::thread and
# std::mutex work with it):
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TABULIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TABULIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TABULIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TABULIX_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the mingw-w64 sysroot only, never from the build machine's
# /usr (its glibc headers would be taken for Windows' own); programs (wine, scdoc) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TABULIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
