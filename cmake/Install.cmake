# cmake --install: the program, its album, its icons, a desktop entry that starts it in the album,
# its AppStream metainfo and its manual page.
include(GNUInstallDirs)

if(TARGET Hollowdisk)
  install(TARGETS Hollowdisk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(HOLLOW_ALBUM_DESTINATION ${CMAKE_INSTALL_DATADIR}/hollowdisk/album)
file(GLOB _hollow_album_files ${PROJECT_SOURCE_DIR}/album/orv-*.xm ${PROJECT_SOURCE_DIR}/album/orv-*.it
  ${PROJECT_SOURCE_DIR}/album/readme.nfo)
install(FILES ${_hollow_album_files} DESTINATION ${HOLLOW_ALBUM_DESTINATION})

# Each icon goes under its own pixel size in the hicolor theme, read from the PNG header.
file(GLOB _hollow_icons ${PROJECT_SOURCE_DIR}/resources/icon.png ${PROJECT_SOURCE_DIR}/resources/icons/*.png)
foreach(_icon IN LISTS _hollow_icons)
  file(READ ${_icon} _width OFFSET 16 LIMIT 4 HEX)
  math(EXPR _width "0x${_width}")
  install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_width}x${_width}/apps
    RENAME hollowdisk.png)
endforeach()

# What software centres show (AppStream), naming this version. The component, the desktop entry
# and the running program all go by the app id.
configure_file(${PROJECT_SOURCE_DIR}/resources/hollowdisk.metainfo.xml.in
  ${CMAKE_CURRENT_BINARY_DIR}/${HOLLOW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${HOLLOW_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The entry and the manual page name absolute paths, so they are written at install time, when
# the prefix is final (cmake --install --prefix and cpack may change it after configuring). Each
# install writes them in a scratch folder of its own: two installs from this build at once (cpack
# beside cmake --install) would otherwise rewrite and compress the same files under each other,
# failing the one or giving it the other's paths.
# Debian ships manual pages compressed, without a time stamp so the package is reproducible.
find_program(HOLLOW_GZIP gzip REQUIRED)
install(CODE "
  set(HOLLOW_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Hollowdisk\")
  set(HOLLOW_INSTALLED_ALBUM \"\${CMAKE_INSTALL_PREFIX}/${HOLLOW_ALBUM_DESTINATION}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  string(RANDOM LENGTH 16 _hollow_run)
  set(_hollow_made \"${CMAKE_CURRENT_BINARY_DIR}/install-made/\${_hollow_run}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/hollowdisk.desktop\"
    \"\${_hollow_made}/${HOLLOW_APP_ID}.desktop\" @ONLY)
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/Hollowdisk.1.in\"
    \"\${_hollow_made}/Hollowdisk.1\" @ONLY)
  execute_process(COMMAND \"${HOLLOW_GZIP}\" -9nf \"\${_hollow_made}/Hollowdisk.1\"
    COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\" TYPE FILE
    FILES \"\${_hollow_made}/${HOLLOW_APP_ID}.desktop\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
    FILES \"\${_hollow_made}/Hollowdisk.1.gz\")
  file(REMOVE_RECURSE \"\${_hollow_made}\")
")
