# `cmake --install build [--prefix DIR]`: the show, its data, its manual page, a desktop entry,
# its icon (SVG and a 256x256 PNG) and its AppStream metainfo. The installed show finds its data
# in share/velmora beside its bin/ directory (scripts/package.sh moves the show to /usr/games:
# /usr/share/velmora is still beside it).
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

# The metainfo's screenshots are the README's gallery pictures, at the project's public address.
set(VELMORA_PUBLIC_URL "https://velmora.invalid" CACHE STRING
    "Where the repository is published: the metainfo's home page and screenshots (docs/gallery)")
set(VELMORA_APP_ID org.velmora.Velmora)
configure_file(${PROJECT_SOURCE_DIR}/share/velmora.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The 256x256 PNG icon, drawn from the SVG by rsvg-convert (librsvg2-bin, which
# `scripts/bootstrap.sh --for package` installs); without it the install has the SVG alone.
find_program(VELMORA_RSVG_CONVERT rsvg-convert)
if(VELMORA_RSVG_CONVERT)
  set(velmora_icon_png ${PROJECT_BINARY_DIR}/icons/256x256/velmora.png)
  add_custom_command(OUTPUT ${velmora_icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/256x256
    COMMAND ${VELMORA_RSVG_CONVERT} --width 256 --height 256 --format png
            --output ${velmora_icon_png} ${PROJECT_SOURCE_DIR}/share/velmora.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/share/velmora.svg
    COMMENT "Drawing the 256x256 icon")
  add_custom_target(icon ALL DEPENDS ${velmora_icon_png})
  install(FILES ${velmora_icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
else()
  message(STATUS "rsvg-convert not found: the install has the SVG icon only")
  add_custom_target(icon)
endif()
