# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-thread variant,
# which gives std::thread and std::mutex):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

# Libraries built for Windows outside the compiler's own tree (the static wxMSW that
# scripts/build-wxmsw.sh caches) are named as further roots: FENNICK_WINDOWS_ROOTS.
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${FENNICK_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine when there is one.
find_program(FENNICK_WINE wine)
if(FENNICK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FENNICK_WINE})
endif()

# -O2 rather than -O3 for Release: GCC 12 at -O3 warns falsely (-Wrestrict) inside
# std::string, and the programs wait on the adapter, not on the processor.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
