# The manual pages and the Debian package: `cpack -G DEB` in a build tree gives one .deb of the
# three programs, the desktop entry, the icons, the manual pages, the copyright file and the
# package's changelog. Tests, benchmarks and
# fuzzers install nothing, so none of them goes in.

# The pages carry the project's version and go in compressed, as Debian ships them; both are
# made in the build tree.
find_program(FP0_GZIP gzip REQUIRED)
set(fp0_man_pages)
foreach(page fp0panel.1 fp0sim.1 fp0ctl.1)
    set(made ${PROJECT_BINARY_DIR}/man/${page})
    configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${made} @ONLY)
    add_custom_command(OUTPUT ${made}.gz COMMAND ${FP0_GZIP} -9nkf ${made} DEPENDS ${made}
                       COMMENT "Compressing the manual page ${page}" VERBATIM)
    list(APPEND fp0_man_pages ${made}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${fp0_man_pages})
install(FILES ${fp0_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Whoever builds a package for others puts their own name and address here. The default is the
# project's form of it, in a domain reserved for examples (RFC 2606), so that mail to it can
# never reach a stranger.
set(FP0_PACKAGE_MAINTAINER "fp0panel maintainers <maintainers@fp0panel.example>"
    CACHE STRING "The Maintainer field of the Debian package: Name <address>")
if(FP0_PACKAGE_MAINTAINER STREQUAL "fp0panel developers <fp0panel@localhost>")
    # The earlier default, which Debian refuses, in a build tree made before it changed.
    set(FP0_PACKAGE_MAINTAINER "fp0panel maintainers <maintainers@fp0panel.example>"
        CACHE STRING "The Maintainer field of the Debian package: Name <address>" FORCE)
endif()
# The Debian revision of the package of this version: 0.1.0-1 is the first package of 0.1.0.
set(FP0_PACKAGE_REVISION 1 CACHE STRING "The Debian revision of the package")
set(FP0_DEBIAN_VERSION ${PROJECT_VERSION}-${FP0_PACKAGE_REVISION})

# What every Debian package carries in /usr/share/doc/<package>: the licence in the
# machine-readable format, and the changelog of the package, compressed as Debian ships it. Both
# are made in the build tree; the date is the build's, or SOURCE_DATE_EPOCH's for a
# reproducible build.
string(TIMESTAMP FP0_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(fp0_doc ${PROJECT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${fp0_doc}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${fp0_doc}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${fp0_doc}/changelog.Debian.gz
                   COMMAND ${FP0_GZIP} -9nkf ${fp0_doc}/changelog.Debian
                   DEPENDS ${fp0_doc}/changelog.Debian
                   COMMENT "Compressing the package's changelog" VERBATIM)
add_custom_target(packagedoc ALL DEPENDS ${fp0_doc}/changelog.Debian.gz)
install(FILES ${fp0_doc}/copyright ${fp0_doc}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The one lintian warning that does not hold for a package built outside Debian, with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fp0panel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fp0panel)
set(CPACK_PACKAGE_VENDOR fp0panel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator panel for an FP0 PLC on a serial line or over TCP")
set(CPACK_PACKAGE_DESCRIPTION
    "A window that shows, live, the inputs, outputs, relays, data registers\n"
    "and RUN/PROG mode of one FP0-series PLC that speaks MEWTOCOL-COM, and\n"
    "lets the operator switch the mode, set, reset or query a contact and\n"
    "read or write a register. The PLC is on a serial port (station 1-99,\n"
    "2400 to 115200 baud, 8O1; 9600 and station 01 by default) or behind a\n"
    "serial device server reached over TCP. More registers can be watched\n"
    "each cycle, every cycle recorded to a CSV file and plotted in a trend\n"
    "window. The window speaks Chinese or English.\n"
    "fp0sim, a virtual FP0 on a pseudo-terminal or a TCP port with a demo\n"
    "program and line faults on command, comes with it, so the panel can be\n"
    "tried without hardware.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FP0_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FP0_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the binaries link (dpkg-shlibdeps, from dpkg-dev), and Qt's
# own translations, which the window loads at run time (its box buttons and menus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# The captions are Chinese; without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wqy-microhei)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
