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
    set(sources ${ARG_SOURCES})
    if(NOT ARG_NO_RESOURCES)
        list(APPEND sources $<TARGET_OBJECTS:vexa_resources>)
    endif()
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${name} PRIVATE vexa_core vexa_testsupport Qt5::Test ${ARG_LIBRARIES})
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # A completed run adds itself to the history in the user's data folder: never the real one.
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABEL}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=;LC_MESSAGES=;QT_SCALE_FACTOR=;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/tests/data")
    # A program that a test starts without a guard folder of its sandbox's meets only the
    # instances of the same test, never the user's or those of another build.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "VEXA_INSTANCE_DIR=${CMAKE_BINARY_DIR}/tests/instance-${name}")
    # Qt unloads its X11 plugins before the leak check at exit; their allocations can then only
    # be told apart from ours with full stacks, which are slow to take, so only the tests that
    # run programs on a desktop take them.
    if(ARG_DESKTOP AND VEXA_SANITIZE)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
    endif()
    if(ARG_RENDERER_PROCESSES)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK renderer_processes)
    endif()
endfunction()

# vexa_add_test_folder(LABEL <label> TIMEOUT <seconds> [DEPENDS <targets...>])
# Every tst_*.cpp of the calling folder becomes one test; a name ending in _noresources is built
# without the resources.
function(vexa_add_test_folder)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPENDS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source IN LISTS test_sources)
        get_filename_component(name ${source} NAME_WE)
        set(extra)
        if(name MATCHES "_noresources$")
            list(APPEND extra NO_RESOURCES)
        endif()
        # Ending a benchmark window kills every renderer process of the user by image name, as
        # the product does; tests that run such processes or end such a window take turns.
        file(READ ${source} text)
        if(text MATCHES "vexa_immerse|vexa_launcher|make-sandbox|VexaBenchmark\"")
            list(APPEND extra RENDERER_PROCESSES)
        endif()
        if(text MATCHES "VirtualDisplay")
            list(APPEND extra DESKTOP)
        endif()
        vexa_add_test(${name} SOURCES ${source} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
            ${extra} DEPENDS ${ARG_DEPENDS})
    endforeach()
endfunction()
