# `cmake --install build [--prefix DIR]`: the show, its data, its manual page, a desktop entry
# and its icon. The installed show finds its data in share/velmora beside its bin/ directory.
include(GNUInstallDirs)
install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMORA_DATA_DIR}/velmora.dat ${VELMORA_DATA_DIR}/velmora.s3m
              ${VELMORA_DATA_DIR}/velmora-timeline.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
# The manual page takes the version from project(), as --version does.
configure_file(${PROJECT_SOURCE_DIR}/share/velmora.6.in ${PROJECT_BINARY_DIR}/velmora.6 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmora.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/share/velmora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
