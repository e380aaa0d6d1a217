# Run by cmake --install: writes the desktop entry with its Exec naming the command under the
# prefix of this install, and installs it (under DESTDIR where one is given).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(command "${prefix}/${VEXA_DESKTOP_COMMAND}")
if(command MATCHES "[\n\r]")
    message(FATAL_ERROR "A desktop entry cannot start a command whose path has a line break: ${command}")
endif()
# Quoted as an Exec argument: a backslash, double quote, backquote or dollar sign inside the
# quotes takes a backslash. Then the entry's string escape doubles every backslash again, and a
# percent sign is doubled so that it is not read as a field code.
string(REPLACE "\\" "\\\\" exec "${command}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(VEXA_DESKTOP_EXEC "\"${exec}\"")
configure_file("${VEXA_DESKTOP_TEMPLATE}" "${VEXA_DESKTOP_STAGING}/vexa-benchmark.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VEXA_DESKTOP_DESTINATION}" TYPE FILE
    FILES "${VEXA_DESKTOP_STAGING}/vexa-benchmark.desktop")
