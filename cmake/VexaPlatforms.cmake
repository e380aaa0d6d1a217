# The platforms the program knows. Each platform interface in src/platform/ has one
# implementation file per platform, <interface>_<platform>.cpp, and a platform's own helpers stand
# in a folder named after it (src/platform/linux/). Linux builds natively and Windows with the
# mingw-w64 cross-compiler (cmake/mingw-w64-x86_64.cmake); macOS is named so that its files are
# told apart and left out, not yet built.
set(VEXA_KNOWN_PLATFORMS linux windows macos)
string(REPLACE ";" "|" VEXA_KNOWN_PLATFORMS_REGEX "${VEXA_KNOWN_PLATFORMS}")

# The platform this build is for, from the system CMake builds for.
function(vexa_choose_platform out)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(platform linux)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        set(platform windows)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
        set(platform macos)
    else()
        message(FATAL_ERROR "Vexa Benchmark knows no platform layer for ${CMAKE_SYSTEM_NAME}; "
            "it knows ${VEXA_KNOWN_PLATFORMS}")
    endif()
    if(platform STREQUAL macos)
        message(FATAL_ERROR "The ${platform} platform layer is not written yet: linux and windows build")
    endif()
    set(${out} ${platform} PARENT_SCOPE)
endfunction()

# Keeps of the files (paths below root) those every platform shares and those of the given
# platform: a file of another known platform, by its suffix or by the folder it stands in, is
# left out.
function(vexa_platform_files out root platform)
    set(kept)
    foreach(file IN LISTS ARGN)
        file(RELATIVE_PATH relative ${root} ${file})
        set(own TRUE)
        foreach(other IN LISTS VEXA_KNOWN_PLATFORMS)
            if(other STREQUAL platform)
                continue()
            endif()
            if(relative MATCHES "_${other}\\.(cpp|h)$" OR relative MATCHES "(^|/)${other}/")
                set(own FALSE)
            endif()
        endforeach()
        if(own)
            list(APPEND kept ${file})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()
