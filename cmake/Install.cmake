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
# A stripped installation (the package) also drops the compiler's .comment notes, as Debian's
# dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(program ventrask ventrask-replay ventrask-server ventrask-check ventrask-query)
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    if(EXISTS \"\${file}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\${file}\")
    endif()
  endforeach()
endif()")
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

# The manual pages, made from each program's --help and --version by Debian's help2man, dated
# by the changelog's latest entry (so every build makes the same pages) and compressed as
# Debian keeps them (gzip -9n: no name or time stamp in the header).
find_program(HELP2MAN help2man)
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
set(manual_pages
  "ventrask|browse the glutenin alleles of wheat lines in a window"
  "ventrask-desktop|start the Ventrask browser on its installed data folder"
  "ventrask-replay|run the Ventrask browser with input from a script"
  "ventrask-server|serve the Ventrask browser, a BrAPI web API and CSV downloads"
  "ventrask-check|check a Ventrask data folder for what the browser would get wrong"
  "ventrask-query|print the lines of a Ventrask database that match filters, as CSV")
if(NOT HELP2MAN)
  message(WARNING "help2man not found: the manual pages are not made "
                  "(scripts/install-deps installs help2man)")
else()
  set(page_date 0)
  if(DPKG_PARSECHANGELOG)
    execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/packaging/changelog
                            -S Timestamp
      OUTPUT_VARIABLE page_date OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(pages)
  foreach(entry ${manual_pages})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    if(program STREQUAL "ventrask-desktop")
      set(command ${PROJECT_BINARY_DIR}/ventrask-desktop)
      set(needs ${PROJECT_SOURCE_DIR}/packaging/ventrask-desktop.in)
    elseif(TARGET ${program})
      set(command $<TARGET_FILE:${program}>)
      set(needs ${program})
    else()
      continue()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${page_date}
              ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary}
              --output=${PROJECT_BINARY_DIR}/man/${program}.1 ${command}
      COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${program}.1
      DEPENDS ${needs} VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(ventrask_manual_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The deployment files (docs/deployment.md): the server's systemd unit, installed but not
# enabled, and the nginx site as an example. The unit names the programs and the data folder
# under the prefix it is installed to (/usr in the package, as the file says).
install(CODE "set(UNIT_IN \"${PROJECT_SOURCE_DIR}/packaging/systemd/ventrask-server@.service\")
  set(BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallSystemdUnit.cmake\")")
install(FILES packaging/nginx/ventrask.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ventrask)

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
# The long description: lines under 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION "Ventrask browses a curated database of the glutenin alleles of wheat
lines: look lines up by the beginning of their names, search them by their
alleles at the six glutenin loci, browse them by country, browse the allele
catalogue, and read the database's about pages, references and
acknowledgements.
The package holds the window program, the same program for web browsers
(ventrask-server, with a BrAPI v2.1 web API and CSV downloads, a systemd unit
and an nginx example), a scripted front end for screenshots, the curators'
tools ventrask-check and ventrask-query, and a synthetic sample database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# A placeholder: whoever publishes the package puts their own name and address here.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ventrask packager (placeholder) <packager@example.invalid>")
# The libraries come from the binaries (dpkg-shlibdeps); the fonts are found at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the program draws with: Liberation Sans for Arial and MS Sans Serif, Carlito for
# Calibri, DejaVu Sans Mono for the console (tests/tools/package_fonts_test.cmake checks that
# every font file the programs open comes from one of these).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-crosextra-carlito, fonts-dejavu-core")
include(CPack)
