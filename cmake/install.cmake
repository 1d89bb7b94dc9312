# Install rules and the Debian package.
#
# Layout under the prefix: bin/beachworks; share/beachworks/ (the content folder, which the
# executable finds as ../share/beachworks); share/doc/beachworks/ (the docs); the desktop entry,
# the hicolor icons and the AppStream metadata where desktops look for them. The game writes
# nothing under the prefix: progress and settings live in the XDG data and config folders.

install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/beachworks)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/beachworks.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/io.github.beachworks.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/icons/beachworks.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/icons/beachworks-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME beachworks.png)
endforeach()

set(CPACK_PACKAGE_NAME beachworks)
set(CPACK_PACKAGE_VENDOR "The Beachworks developers")
set(CPACK_PACKAGE_CONTACT "The Beachworks developers <beachworks@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY beachworks)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by shlibdeps: the font the UI draws with, libcurl (opened at the first download),
# and a GL driver (Mesa's software rasteriser is enough without a GPU).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl-mesa0")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Build a house on the beach with construction machines
 A single-player 3D construction game: build a house on a beach, level by level, by working
 a tower crane, an excavator, a loader, a pallet jack, a mixer truck and a pump.")
include(CPack)
