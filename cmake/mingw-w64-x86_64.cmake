# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers, posix thread model (the one
# whose std::thread and std::mutex work), against the libraries of the Windows dependency cache.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVEXA_WINDOWS_PREFIX=<cache> ...
#
# VEXA_WINDOWS_PREFIX may also come from the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEXA_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEXA_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VEXA_WINDOWS_PREFIX AND DEFINED ENV{VEXA_WINDOWS_PREFIX})
    set(VEXA_WINDOWS_PREFIX "$ENV{VEXA_WINDOWS_PREFIX}")
endif()
# try_compile projects read the toolchain file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VEXA_MINGW_TRIPLET})
if(VEXA_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${VEXA_WINDOWS_PREFIX}")
    list(APPEND CMAKE_PREFIX_PATH "${VEXA_WINDOWS_PREFIX}")
endif()
# Programs run on this machine (Qt's moc, rcc, uic and lrelease are host tools); libraries,
# headers and packages come from the Windows side only, never from Debian's own /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

