# Read by CPack before it makes the package. The package's dependencies are those that
# dpkg-shlibdeps finds for the program and its network module in the build folder. CPack's own
# search for them also gives every package with a shared library under /usr/lib a maintainer
# script that calls ldconfig, which a library in a folder of its own (the network module, which
# only the program loads) has no use for.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_VEXA_SHLIBS_DEPENDS)
    set(work "${CPACK_TOPLEVEL_DIRECTORY}/vexa-shlibdeps")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/debian")
    file(WRITE "${work}/debian/control" "Source: vexa-benchmark\n\nPackage: vexa-benchmark\nArchitecture: any\n")
    execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_VEXA_SHLIBS_FILES}
        WORKING_DIRECTORY "${work}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE found
        ERROR_VARIABLE problems)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-shlibdeps failed: ${problems}")
    endif()
    string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" CPACK_VEXA_SHLIBS_DEPENDS "${found}")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_VEXA_SHLIBS_DEPENDS}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
