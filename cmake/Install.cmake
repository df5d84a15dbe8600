# cmake --install: the program, its album, its icon and a desktop entry that starts it in the album.
include(GNUInstallDirs)

if(TARGET Hollowdisk)
  install(TARGETS Hollowdisk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(HOLLOW_ALBUM_DESTINATION ${CMAKE_INSTALL_DATADIR}/hollowdisk/album)
file(GLOB _hollow_album_files ${PROJECT_SOURCE_DIR}/album/orv-*.xm ${PROJECT_SOURCE_DIR}/album/orv-*.it
  ${PROJECT_SOURCE_DIR}/album/readme.nfo)
install(FILES ${_hollow_album_files} DESTINATION ${HOLLOW_ALBUM_DESTINATION})

# The icon goes under its own pixel size in the hicolor theme, read from the PNG header.
set(_hollow_icon ${PROJECT_SOURCE_DIR}/resources/icon.png)
if(EXISTS ${_hollow_icon})
  file(READ ${_hollow_icon} _hollow_icon_width OFFSET 16 LIMIT 4 HEX)
  math(EXPR _hollow_icon_width "0x${_hollow_icon_width}")
  install(FILES ${_hollow_icon}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_hollow_icon_width}x${_hollow_icon_width}/apps
    RENAME hollowdisk.png)
endif()

# The entry names absolute paths, so it is written at install time, when the prefix is final
# (cmake --install --prefix may change it after configuring).
install(CODE "
  set(HOLLOW_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Hollowdisk\")
  set(HOLLOW_INSTALLED_ALBUM \"\${CMAKE_INSTALL_PREFIX}/${HOLLOW_ALBUM_DESTINATION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/hollowdisk.desktop\"
    \"${CMAKE_CURRENT_BINARY_DIR}/hollowdisk.desktop\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hollowdisk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
