# The manual pages and the Debian package: `cpack -G DEB` in a build tree gives one .deb of the
# two programs, the desktop entry, the icons and the manual pages. Tests, benchmarks and
# fuzzers install nothing, so none of them goes in.

# The pages carry the project's version and go in compressed, as Debian ships them; both are
# made in the build tree.
find_program(FP0_GZIP gzip REQUIRED)
set(fp0_man_pages)
foreach(page fp0panel.1 fp0sim.1)
    set(made ${PROJECT_BINARY_DIR}/man/${page})
    configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${made} @ONLY)
    add_custom_command(OUTPUT ${made}.gz COMMAND ${FP0_GZIP} -9nkf ${made} DEPENDS ${made}
                       COMMENT "Compressing the manual page ${page}" VERBATIM)
    list(APPEND fp0_man_pages ${made}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${fp0_man_pages})
install(FILES ${fp0_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(FP0_PACKAGE_MAINTAINER "fp0panel developers <fp0panel@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fp0panel)
set(CPACK_PACKAGE_VENDOR fp0panel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator panel for an FP0 PLC on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "A window that shows, live, the inputs, outputs, relays, data registers\n"
    "and RUN/PROG mode of one FP0-series PLC on a serial port (9600 baud 8O1,\n"
    "MEWTOCOL-COM, station 01), and lets the operator switch the mode, set,\n"
    "reset or query a contact and read or write a register.\n"
    "fp0sim, a virtual FP0 on a pseudo-terminal with a demo program and line\n"
    "faults on command, comes with it, so the panel can be tried without\n"
    "hardware.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FP0_PACKAGE_MAINTAINER}")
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
