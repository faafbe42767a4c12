# Desktop integration: the launcher entry and the icon, installed with the program so that the
# desktop's menus show the console and its windows carry its icon.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/src/res/desktop/kelvox.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/res/icons/KELVOICON.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME kelvox.png)
install(FILES ${CMAKE_SOURCE_DIR}/src/res/icons/KELVOICON-32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kelvox.png)
install(FILES ${CMAKE_SOURCE_DIR}/doc/kelvox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
