# Cross-build for Windows with Debian's mingw-w64. The shipped program is
# 32-bit x86 (i686), which runs on 32- and 64-bit Windows alike;
# -DKVOTER_WINDOWS_ARCH=x86_64 builds the 64-bit one. The -posix compilers
# carry std::thread and std::mutex (the -win32 ones do not in GCC 12).
# Programs are linked statically, so they need no DLL beside them, and run
# under wine when CTest starts them on this machine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(KVOTER_WINDOWS_ARCH i686 CACHE STRING "Windows processor: i686 (shipped) or x86_64")
set_property(CACHE KVOTER_WINDOWS_ARCH PROPERTY STRINGS i686 x86_64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVOTER_WINDOWS_ARCH)
set(triplet ${KVOTER_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KVOTER_WINDOWS_ARCH})

set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

# Every target is compiled for Windows 7's API (0x0601): a function that
# came later is then not declared, and the build fails instead of the
# program failing to start on an operator's Windows 7.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")

# Libraries and headers come from the mingw tree only; programs run during the
# build are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(KVOTER_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KVOTER_WINE})
