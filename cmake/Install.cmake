# Installation and the Debian package. The programs go to bin/, the sample data folder to
# share/ventrask/, with a desktop entry whose launcher starts the browser in that folder and
# the hicolor icon. `cpack -G DEB` (make package) packs the same tree under /usr.
include(GNUInstallDirs)

foreach(program ventrask ventrask-replay ventrask-server ventrask-check ventrask-query)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The launcher, with the version it reports filled in.
configure_file(packaging/ventrask-desktop.in ${PROJECT_BINARY_DIR}/ventrask-desktop @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
install(PROGRAMS ${PROJECT_BINARY_DIR}/ventrask-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/sample/kincs.csv data/sample/glu.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ventrask)
install(CODE "set(ENTRY_IN \"${PROJECT_SOURCE_DIR}/packaging/ventrask.desktop.in\")
  set(BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")
install(FILES packaging/ventrask.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The same icon as pixels (rsvg-convert -w 64 -h 64 ventrask.svg), which the window sets as its
# own icon; SDL reads no SVG.
install(FILES packaging/ventrask.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The package's documents: the copyright file, and the changelog compressed as Debian keeps
# it (gzip -9n: no name or time stamp in the header, so the file is the same on every build).
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(ventrask_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ventrask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Read-only browser for a database of glutenin alleles in wheat lines")
set(CPACK_PACKAGE_DESCRIPTION "Look up wheat lines by name, search them by their glutenin \
alleles, browse them by country and browse the allele catalogue. Ships with a synthetic sample \
database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# A placeholder: whoever publishes the package puts their own name and address here.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ventrask packager (placeholder) <packager@example.invalid>")
# The libraries come from the binaries (dpkg-shlibdeps); the fonts are found at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-crosextra-carlito")
include(CPack)
