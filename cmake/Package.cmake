# Installs the station as a Linux program and packs it as a Debian package
# (scripts/package.sh: build/mivora_<version>_<arch>.deb):
#   /usr/bin/mivora, /usr/bin/mivora-cli     the window and the headless front end
#   /usr/lib/mivora/kpxsim                   the simulated unit, off the user's PATH
#   /usr/share/mivora                        the shipped files a user's program folder is made from
#   the desktop entry, its icon, the manual pages, the copyright and the changelog.
set(MIVORA_PACKAGE_MAINTAINER "Mivora developers <mivora@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

if(TARGET mivora)
  install(TARGETS mivora RUNTIME DESTINATION bin)
endif()
install(TARGETS mivora-cli RUNTIME DESTINATION bin)
install(TARGETS kpxsim RUNTIME DESTINATION lib/mivora)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/mivora)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/mivora.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/mivora.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/mivora)

# The changelog, gzipped without a time stamp as Debian wants it.
set(package_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${package_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${package_dir}/changelog.gz
  COMMAND gzip -9nfk ${package_dir}/changelog
  DEPENDS ${package_dir}/changelog)
set(package_outputs ${package_dir}/changelog.gz)
install(FILES ${package_dir}/changelog.gz DESTINATION share/doc/mivora)

# Manual pages made from the programs' usage texts. Sanitizer builds are never packed, and
# running their programs at build time would only add the sanitizers' noise.
if(MIVORA_SANITIZE STREQUAL "")
  set(man_programs mivora-cli)
  if(TARGET mivora)
    list(APPEND man_programs mivora)
  endif()
  foreach(program ${man_programs})
    add_custom_command(OUTPUT ${package_dir}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
              -DVERSION=${PROJECT_VERSION} -DOUTPUT=${package_dir}/${program}.1.gz
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake)
    list(APPEND package_outputs ${package_dir}/${program}.1.gz)
    install(FILES ${package_dir}/${program}.1.gz DESTINATION share/man/man1)
  endforeach()
endif()
add_custom_target(package_files ALL DEPENDS ${package_outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${MIVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps; what Qt loads at run time is
# named here: the X and offscreen platforms, the SVG icon engine for the window's icon,
# and Qt's Czech texts for its own dialogs and buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator station of a three-axis CNC mill")
# The summary above is the synopsis line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mivora loads G-code programs, shows them in 3D and drives the mill through
its motion controller, the KPX unit, on a serial line: referencing, jogging,
tool length measurement, manual tool changes and program runs. The window is
meant for a touch screen; its texts are Czech. mivora-cli runs the same
functions without a window.
.
Each user's program folder is ~/.local/share/mivora, made at the first start
from the shipped files; the station neither connects nor references the
machine by itself until its settings have been saved or imported once.
.
To open a serial port the user must be in the group dialout:
sudo usermod -aG dialout USER, then log in again.")
# scripts/package.sh builds what the package holds; the install step does not build the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
