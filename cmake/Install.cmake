# Installation and the Debian package. The programs go to bin/, the sample data folder to
# share/ventrask/, with a desktop entry whose launcher starts the browser in that folder and
# the hicolor icon. `cpack -G DEB` (make package) packs the same tree under /usr.
include(GNUInstallDirs)

foreach(program ventrask ventrask-replay ventrask-server ventrask-check ventrask-query)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(PROGRAMS packaging/ventrask-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/sample/kincs.csv data/sample/glu.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ventrask)
install(FILES packaging/ventrask.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/ventrask.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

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
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libfreetype6, libfontconfig1, libpng16-16, fonts-liberation2, fonts-crosextra-carlito")
include(CPack)
