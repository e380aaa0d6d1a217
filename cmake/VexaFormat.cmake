# The `format` target rewrites every C++ source and header of the project with clang-format and
# the project's .clang-format; `format-check` changes nothing and fails, naming each file and
# line, where a file is not formatted so.
find_program(VEXA_CLANG_FORMAT NAMES clang-format clang-format-14)
if(NOT VEXA_CLANG_FORMAT)
    message(STATUS "clang-format not found: no format and format-check targets")
    return()
endif()

set(format_globs)
foreach(folder src tests standin bench)
    list(APPEND format_globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE format_sources CONFIGURE_DEPENDS ${format_globs})

add_custom_target(format
    COMMAND ${VEXA_CLANG_FORMAT} -i --style=file ${format_sources}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Formatting the sources with clang-format"
    VERBATIM)
add_custom_target(format-check
    COMMAND ${VEXA_CLANG_FORMAT} --dry-run --Werror --style=file ${format_sources}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Checking the sources' format with clang-format"
    VERBATIM)
