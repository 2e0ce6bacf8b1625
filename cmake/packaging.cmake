# The Debian package (`cpack -G DEB` in a build tree), the documents it carries, and an
# `uninstall` target for `cmake --install`. Included from the top CMakeLists.txt.

# What Debian wants beside the programs: the licence as the copyright file, and a changelog.
# The changelog is made from the version; CHANGELOG.md tells what each release holds.
# Debian wants a mail address with the maintainer's name. The project has none of its own yet,
# so the default is in the .invalid domain, which is reserved for names that reach nobody; a
# packager sets theirs.
set(MORVELLE_MAINTAINER_MAIL "maintainers@morvelle.invalid"
    CACHE STRING "The mail address in the package's Maintainer field and changelog")
set(MORVELLE_MAINTAINER "The Morvelle developers <${MORVELLE_MAINTAINER_MAIL}>")
set(MORVELLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/morvelle)
string(TIMESTAMP MORVELLE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${GZIP} -9nc changelog > changelog.gz
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
                   DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(morvelle_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${MORVELLE_DOC_DIR} RENAME copyright)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${MORVELLE_DOC_DIR})

# `make uninstall` (or `cmake --build build --target uninstall`) removes what the last
# `cmake --install` wrote, as install_manifest.txt lists it.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
                          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
                  COMMENT "Removing the installed files")

set(CPACK_PACKAGE_NAME morvelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${MORVELLE_MAINTAINER})
set(CPACK_PACKAGE_CONTACT ${MORVELLE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "melting-desktop screen saver in the Windows 3.1 style")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MORVELLE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface font is read from the X11 bitmap faces' files at run time, so they are a
# dependency, not a recommendation as for programs that ask an X server for its fonts; lintian's
# rule against that is overridden with the reason (cmake/lintian-overrides).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xfonts-75dpi")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvelle)
# CPack indents these lines and marks the empty one as Debian's paragraph break.
set(CPACK_PACKAGE_DESCRIPTION
    "Morvelle takes a picture of the desktop, covers the screen and keeps
reshaping that picture with seven effects (scroll, drip, smear, crumble,
falling bands, peel and pinch) until the user comes back, asking for the
saver password first when protection is on. An idle manager such as
xss-lock, xautolock, swayidle or xidlehook starts it (morvelle /s);
morvelle /c shows its settings.

morvelle-render runs the saver on a virtual screen and writes PNG frames or
an animated GIF.")
include(CPack)
