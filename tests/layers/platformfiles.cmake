# cmake -DSOURCE_DIR=<source folder> -P platformfiles.cmake
# Hands the build's own choice of platform files a list of names and checks what it keeps for
# Linux: the files every platform shares and Linux's, never a file of another platform, whether
# its suffix or its folder says whose it is.
cmake_minimum_required(VERSION 3.16)
include(${SOURCE_DIR}/cmake/VexaPlatforms.cmake)

# Each row: a file below src/ and whether a Linux build compiles it.
set(rows
    "platform/registry_linux.cpp:kept"
    "platform/registry_windows.cpp:left out"
    "platform/executables_macos.cpp:left out"
    "platform/registry.h:kept"
    "platform/linux/regfile.cpp:kept"
    "platform/linux/regfile.h:kept"
    "platform/windows/wmiquery.cpp:left out"
    "platform/macos/iokit.cpp:left out"
    "platform/macos/iokit_linux.cpp:left out"
    "run/rendertest.cpp:kept"
    "base/textcut.cpp:kept"
    "platform/linuxish.cpp:kept"
    "platform/display_windows.h:left out")
set(root /src)
set(files)
foreach(row IN LISTS rows)
    string(REPLACE ":" ";" parts ${row})
    list(GET parts 0 file)
    list(APPEND files ${root}/${file})
endforeach()
vexa_platform_files(kept ${root} linux ${files})
set(wrong)
foreach(row IN LISTS rows)
    string(REPLACE ":" ";" parts ${row})
    list(GET parts 0 file)
    list(GET parts 1 wanted)
    if(${root}/${file} IN_LIST kept)
        set(got kept)
    else()
        set(got "left out")
    endif()
    if(NOT got STREQUAL wanted)
        list(APPEND wrong "${file} ${got}, should be ${wanted}")
    endif()
endforeach()
if(wrong)
    string(REPLACE ";" "\n  " wrong "${wrong}")
    message(FATAL_ERROR "Linux's files misjudged:\n  ${wrong}")
endif()
message(STATUS "Linux's files told apart from the other platforms'")
