# vexa_add_test(<name> SOURCES <files...> [LABEL <label>] [TIMEOUT <seconds>] [NO_RESOURCES]
#               [RENDERER_PROCESSES] [DESKTOP]
#               [LIBRARIES <targets...>] [DEPENDS <targets...>])
# One QtTest executable registered with CTest, linked against the core library and the test
# support library, run on the offscreen platform with the C locale.
function(vexa_add_test name)
    cmake_parse_arguments(ARG "NO_RESOURCES;RENDERER_PROCESSES;DESKTOP" "LABEL;TIMEOUT" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # The sanitizers make a test two to three times slower, and a slow machine more again.
    if(VEXA_SANITIZE)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    set(sources ${ARG_SOURCES})
    if(VEXA_SANITIZE)
        list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/sanitizers/threadsatexit.cpp)
    endif()
    if(NOT ARG_NO_RESOURCES)
        list(APPEND sources $<TARGET_OBJECTS:vexa_resources>)
    endif()
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${name} PRIVATE vexa_core vexa_testsupport Qt5::Test ${ARG_LIBRARIES})
    target_precompile_headers(${name} REUSE_FROM vexa_testsupport)
    # The moc's collection unit of a test is nearly empty: loading the headers would cost it more.
    set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    if(ARG_RENDERER_PROCESSES AND VEXA_TEST_PID_NAMESPACES)
        add_test(NAME ${name} COMMAND ${VEXA_TEST_IN_OWN_NAMESPACE} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    # A completed run adds itself to the history in the user's data folder: never the real one.
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABEL}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=;LC_MESSAGES=;QT_SCALE_FACTOR=;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/tests/data")
    # A program that a test starts without a guard folder of its sandbox's meets only the
    # instances of the same test, never the user's or those of another build.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "VEXA_INSTANCE_DIR=${CMAKE_BINARY_DIR}/tests/instance-${name}")
    # On a desktop, what Qt's D-Bus thread leaves behind is named only deep in its stack (the
    # libraries on the way keep no frame pointers); full stacks are slow to take, so only the
    # tests that run programs on a desktop take them.
    if(ARG_DESKTOP AND VEXA_SANITIZE)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
    endif()
    if(ARG_RENDERER_PROCESSES AND NOT VEXA_TEST_PID_NAMESPACES)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK renderer_processes)
    endif()
    # A run made in the test's own process unpacks the scene into the user's temporary folder:
    # tests that run side by side each have their own.
    if(ARG_RENDERER_PROCESSES)
        set(temporary ${CMAKE_BINARY_DIR}/tests/tmp/${name})
        file(MAKE_DIRECTORY ${temporary})
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "TMPDIR=${temporary}")
    endif()
endfunction()

# vexa_own_platform_tests(<out> <sources...>)
# Of the test sources, those every platform builds and this platform's own: a test that includes
# one platform's own headers ("platform/linux/...", or the test helpers' "linux/...") tests that
# platform's answers, and is left out of the others' builds.
function(vexa_own_platform_tests out)
    set(kept)
    foreach(source IN LISTS ARGN)
        file(STRINGS ${source} platform_includes
            REGEX "^#include \"(platform/)?(${VEXA_KNOWN_PLATFORMS_REGEX})/")
        set(own TRUE)
        foreach(line IN LISTS platform_includes)
            string(REGEX MATCH "\"(platform/)?([a-z]+)/" found "${line}")
            if(NOT CMAKE_MATCH_2 STREQUAL VEXA_PLATFORM)
                set(own FALSE)
            endif()
        endforeach()
        if(own)
            list(APPEND kept ${source})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# vexa_add_test_folder(LABEL <label> TIMEOUT <seconds> [DEPENDS <targets...>]
#                      [RENDERER_PROCESSES <tests...>] [DESKTOP <tests...>])
# Every tst_*.cpp of the calling folder becomes one test; a name ending in _noresources is built
# without the resources. Ending a benchmark window kills every renderer process of the user by
# image name, as the product does, and a run refuses to start while a renderer runs: the tests
# named under RENDERER_PROCESSES (they run such processes, end such a window or check that none
# runs) each run in a PID namespace of their own where the machine allows one, and take turns
# where it does not; there, the cases that end a window skip themselves, as they would kill the
# user's own renderers. The tests named under DESKTOP run programs on an X server of their own.
function(vexa_add_test_folder)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPENDS;RENDERER_PROCESSES;DESKTOP" ${ARGN})
    file(GLOB all_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    vexa_own_platform_tests(test_sources ${all_test_sources})
    set(names)
    foreach(source IN LISTS all_test_sources)
        get_filename_component(name ${source} NAME_WE)
        list(APPEND names ${name})
    endforeach()
    foreach(marked IN LISTS ARG_RENDERER_PROCESSES ARG_DESKTOP)
        if(NOT marked IN_LIST names)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no test ${marked}.cpp")
        endif()
    endforeach()
    # The names above are checked against every test of the folder; only this platform's are built.
    foreach(source IN LISTS test_sources)
        get_filename_component(name ${source} NAME_WE)
        set(extra)
        if(name MATCHES "_noresources$")
            list(APPEND extra NO_RESOURCES)
        endif()
        if(name IN_LIST ARG_RENDERER_PROCESSES)
            list(APPEND extra RENDERER_PROCESSES)
        endif()
        if(name IN_LIST ARG_DESKTOP)
            list(APPEND extra DESKTOP)
        endif()
        vexa_add_test(${name} SOURCES ${source} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
            ${extra} DEPENDS ${ARG_DEPENDS})
    endforeach()
endfunction()
