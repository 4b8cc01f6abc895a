# The 32-bit GoogleTest programs only: GoogleTest needs the posix thread model, which the release
# image keeps out. Everything else is the release toolchain's; they run under the WoW64 Wine
# (scripts/windows/wow64/wine).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
