# The Windows program folder, as a Windows user gets it: build-windows/bin/ holds the program with
# its manifest and version, the network module, the libraries it loads (Qt with its platform and
# style plugins, OpenSSL, glog, gflags, the compiler's runtime), 7-Zip and the scene archive.
# Beside it, the zip a user downloads and unpacks: the same files, listed one by one, so that
# nothing a test leaves in the folder ever ships.
#
# VEXA_WINDOWS_PREFIX is the libraries' folder that scripts/build-windows builds.

if(NOT VEXA_WINDOWS_PREFIX)
    message(FATAL_ERROR "The Windows build needs the libraries' folder: "
        "-DVEXA_WINDOWS_PREFIX=<folder>, which scripts/build-windows builds and passes")
endif()

# The manifest and the version resource.
set(VEXA_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
set(VEXA_RC_VERSION_DOTTED
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
set(windows_resources ${CMAKE_SOURCE_DIR}/resources/windows)
configure_file(${windows_resources}/VexaBenchmark.manifest
    ${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.manifest @ONLY)
set(VEXA_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.manifest)
# The icon is made from the program's own pictures; a machine without ImageMagick builds the
# program without one.
find_program(VEXA_CONVERT_PROGRAM convert)
set(VEXA_RC_ICON_LINE "")
if(VEXA_CONVERT_PROGRAM)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.ico)
    set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${VEXA_CONVERT_PROGRAM} ${desktop}/vexa-benchmark-48.png
            ${desktop}/vexa-benchmark-64.png ${desktop}/vexa-benchmark-128.png
            ${desktop}/vexa-benchmark.png ${icon}
        DEPENDS ${desktop}/vexa-benchmark-48.png ${desktop}/vexa-benchmark-64.png
            ${desktop}/vexa-benchmark-128.png ${desktop}/vexa-benchmark.png
        VERBATIM)
    set(VEXA_RC_ICON_LINE "IDI_ICON1 ICON \"${icon}\"")
endif()
configure_file(${windows_resources}/VexaBenchmark.rc.in ${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.rc
    @ONLY)
target_sources(VexaBenchmark PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/VexaBenchmark.rc PROPERTIES
    OBJECT_DEPENDS "${VEXA_RC_MANIFEST};${icon}")
# A window program: no console of its own. The flags' output and the headless run attach to the
# console of the one who started it.
set_target_properties(VexaBenchmark PROPERTIES WIN32_EXECUTABLE ON)

# What the program folder takes from the libraries' folder and from the compiler, as
# <source>|<folder in the program folder>.
set(qt_plugins ${VEXA_WINDOWS_PREFIX}/plugins)
set(VEXA_WINDOWS_RUNTIME
    ${VEXA_WINDOWS_PREFIX}/bin/Qt5Core.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/Qt5Gui.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/Qt5Widgets.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/Qt5Network.dll|.
    ${qt_plugins}/platforms/qwindows.dll|platforms
    ${qt_plugins}/styles/qwindowsvistastyle.dll|styles
    ${VEXA_WINDOWS_PREFIX}/bin/libssl-3-x64.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/libcrypto-3-x64.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/libglog.dll|.
    ${VEXA_WINDOWS_PREFIX}/bin/libgflags.dll|.
    ${VEXA_WINDOWS_PREFIX}/7zip/7z.exe|.
    ${VEXA_WINDOWS_PREFIX}/7zip/7z.dll|.)
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(found "${found}" REALPATH)
    if(NOT EXISTS "${found}")
        message(FATAL_ERROR "The compiler's runtime ${runtime} is missing (${found})")
    endif()
    # Debian's copies carry their debugging information (libstdc++ is 23 MB with it, 2 without).
    list(APPEND VEXA_WINDOWS_RUNTIME "${found}|.|strip")
endforeach()

# Qt looks for its plugins first below its own prefix, which a relocatable Qt takes to be the
# folder above the one its libraries are in: for a program unpacked into Downloads, Downloads
# itself, where anything may lie. qt.conf names the program folder as the prefix and the place
# of the plugins, so that only the program's own platforms\ and styles\ are loaded.
file(WRITE ${VEXA_PROGRAM_DIR}/qt.conf "[Paths]\nPrefix=.\nPlugins=.\n")

set(copies)
set(shipped VexaBenchmark.exe vexa_transport.dll BenchmarkScene.7z qt.conf)
foreach(entry IN LISTS VEXA_WINDOWS_RUNTIME)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 folder)
    set(strip_command)
    list(LENGTH parts fields)
    if(fields GREATER 2)
        set(strip_command COMMAND ${CMAKE_STRIP} --strip-unneeded ${VEXA_PROGRAM_DIR}/${folder}/NAME)
    endif()
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "The libraries' folder lacks ${source}: rebuild it with scripts/build-windows")
    endif()
    get_filename_component(name "${source}" NAME)
    if(folder STREQUAL ".")
        set(relative ${name})
    else()
        set(relative ${folder}/${name})
    endif()
    set(target_file ${VEXA_PROGRAM_DIR}/${relative})
    list(TRANSFORM strip_command REPLACE "/NAME$" "/${name}")
    add_custom_command(OUTPUT ${target_file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXA_PROGRAM_DIR}/${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target_file}
        ${strip_command}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND copies ${target_file})
    list(APPEND shipped ${relative})
endforeach()
add_custom_target(vexa_windows_runtime ALL DEPENDS ${copies})
add_dependencies(VexaBenchmark vexa_windows_runtime)

# The download: VexaBenchmark-<version>/ with the shipped files, zipped.
set(VEXA_WINDOWS_ZIP_NAME VexaBenchmark-${VEXA_VERSION_TEXT}-windows-x64)
set(VEXA_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${VEXA_WINDOWS_ZIP_NAME}.zip)
set(staging ${CMAKE_BINARY_DIR}/zip-staging)
set(stage_commands)
set(shipped_paths)
foreach(relative IN LISTS shipped)
    get_filename_component(folder ${relative} DIRECTORY)
    list(APPEND stage_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/${VEXA_WINDOWS_ZIP_NAME}/${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${VEXA_PROGRAM_DIR}/${relative}
            ${staging}/${VEXA_WINDOWS_ZIP_NAME}/${relative})
    list(APPEND shipped_paths ${VEXA_PROGRAM_DIR}/${relative})
endforeach()
add_custom_command(OUTPUT ${VEXA_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    ${stage_commands}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VEXA_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging}
        ${CMAKE_COMMAND} -E tar cf ${VEXA_WINDOWS_ZIP} --format=zip ${VEXA_WINDOWS_ZIP_NAME}
    DEPENDS VexaBenchmark vexa_transport vexa_windows_runtime ${shipped_paths}
    COMMENT "Zipping the program folder into ${VEXA_WINDOWS_ZIP_NAME}.zip"
    VERBATIM)
add_custom_target(windows-zip DEPENDS ${VEXA_WINDOWS_ZIP})
# The list the zip is checked against in the Windows test suite.
string(REPLACE ";" "\n" shipped_text "${shipped}")
file(WRITE ${CMAKE_BINARY_DIR}/shipped-files.txt "${shipped_text}\n")
