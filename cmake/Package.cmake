# cpack -G DEB: a Debian package of what `cmake --install` puts in place, under /usr. The shared
# libraries it needs are read from the program by dpkg-shlibdeps, not listed by hand.
set(CPACK_PACKAGE_NAME hollowdisk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Varnok Hollow")
set(CPACK_PACKAGE_CONTACT "Hollowdisk maintainers <maintainers@hollowdisk.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music-disk player for the album Orv by Varnok Hollow")
set(CPACK_PACKAGE_DESCRIPTION "Hollowdisk plays the ten tracker songs (XM and IT modules) of the
album Orv one after another in a skinned, irregularly shaped window with level
meters, a spectrum and a song-position slider. The album, its notes and its
cover come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # hollowdisk_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 is loaded at run time (only where no PulseAudio server answers), so dpkg-shlibdeps cannot
# see it in the program; the package still needs it. The meters reach Qt's Wayland connection
# through Qt's private interface, which holds only for the Qt release the program was built with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, qt6-base-abi (= ${Qt6Core_VERSION})")
# The skin's labels are set in this face; without it Qt falls back to a wider one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-urw-base35)

include(CPack)
