# Builds the Debian package as `make package` does, into a scratch folder, and reads back
# its control fields, its file list and its programs: every shared library a packaged program
# needs directly (its NEEDED entries, found where ldd finds them) belongs to a package the
# package depends on.
#   -DBUILD=build folder -DDPKG_DEB=dpkg-deb -DWORK=scratch folder -DVERSION=project version
#   -DWINDOW=1 when the window program is built, -DSERVER=1 the server
#   -DSOURCE=the source folder -DDESKTOP_FILE_VALIDATE=the validator (empty: not checked)
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(GLOB deb ${WORK}/*.deb)
if(NOT rc EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack gave exit ${rc}:\n${out}${err}")
endif()
execute_process(COMMAND ${DPKG_DEB} -f ${deb} Depends OUTPUT_VARIABLE depends)
string(REGEX MATCHALL "[a-z0-9][a-z0-9.+-]+" depended "${depends}")
foreach(dependency fonts-liberation2 fonts-crosextra-carlito)
  if(NOT dependency IN_LIST depended)
    message(FATAL_ERROR "the package does not depend on ${dependency}:\n${depends}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE files)
set(programs ventrask-replay ventrask-check ventrask-query)
if(WINDOW)
  list(APPEND programs ventrask)
endif()
if(SERVER)
  list(APPEND programs ventrask-server)
endif()
list(TRANSFORM programs PREPEND usr/bin/ OUTPUT_VARIABLE program_files)
set(pages ${programs})
list(TRANSFORM pages PREPEND usr/share/man/man1/)
list(TRANSFORM pages APPEND .1.gz)
list(APPEND program_files ${pages})
foreach(f ${program_files} usr/bin/ventrask-replay usr/bin/ventrask-check usr/bin/ventrask-query
          usr/bin/ventrask-desktop usr/share/ventrask/kincs.csv usr/share/ventrask/glu.txt
          usr/share/applications/ventrask.desktop
          usr/share/icons/hicolor/scalable/apps/ventrask.svg
          usr/share/icons/hicolor/64x64/apps/ventrask.png
          usr/share/doc/ventrask/copyright usr/share/doc/ventrask/changelog.gz
          usr/lib/systemd/system/ventrask-server@.service
          usr/share/doc/ventrask/examples/ventrask.conf
          usr/share/man/man1/ventrask-replay.1.gz usr/share/man/man1/ventrask-check.1.gz
          usr/share/man/man1/ventrask-query.1.gz usr/share/man/man1/ventrask-desktop.1.gz)
  if(NOT files MATCHES " \\./${f}\n")
    message(FATAL_ERROR "the package lacks ${f}:\n${files}")
  endif()
endforeach()

set(tree ${WORK}/tree)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${tree} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x gave exit ${rc}")
endif()

file(READ ${tree}/usr/share/applications/ventrask.desktop desktop)
if(NOT desktop MATCHES "\nExec=\"/usr/bin/ventrask-desktop\"\n")
  message(FATAL_ERROR "the packaged desktop entry does not name /usr/bin/ventrask-desktop:\n${desktop}")
endif()
# The entry validates without a hint; the unit is the shipped one, which names /usr.
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${tree}/usr/share/applications/ventrask.desktop
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR out OR err)
    message(FATAL_ERROR "desktop-file-validate on the packaged entry:\n${out}${err}")
  endif()
endif()
file(READ ${tree}/usr/lib/systemd/system/ventrask-server@.service packaged_unit)
file(READ ${SOURCE}/packaging/systemd/ventrask-server@.service shipped_unit)
if(NOT packaged_unit STREQUAL shipped_unit)
  message(FATAL_ERROR "the packaged systemd unit differs from packaging/systemd/")
endif()
execute_process(COMMAND gzip -dc ${tree}/usr/share/doc/ventrask/changelog.gz
  OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^ventrask \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog's first entry is not version ${VERSION}:\n${changelog}")
endif()

foreach(program ${programs})
  set(binary ${tree}/usr/bin/${program})
  execute_process(COMMAND objdump -p ${binary} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
  # Debian's hardening: read-only relocations, bound at start (relro, bindnow), position
  # independent.
  execute_process(COMMAND readelf -lWd ${binary} OUTPUT_VARIABLE elf)
  if(NOT elf MATCHES "GNU_RELRO" OR NOT elf MATCHES "\\(FLAGS_1\\) +Flags: NOW PIE")
    message(FATAL_ERROR "${program} is not built with relro, bindnow and PIE:\n${elf}")
  endif()
  execute_process(COMMAND ldd ${binary} OUTPUT_VARIABLE resolved)
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  string(REPLACE "\n" ";" lines "${resolved}")
  if(NOT rc EQUAL 0 OR NOT needed)
    message(FATAL_ERROR "cannot read the libraries ${program} needs")
  endif()
  foreach(entry ${needed})
    string(REGEX REPLACE "NEEDED +" "" library "${entry}")
    set(path "")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*([^ ]+) => ([^ ]+) " AND CMAKE_MATCH_1 STREQUAL library)
        set(path ${CMAKE_MATCH_2})
      elseif(line MATCHES "^[ \t]*(/[^ ]*/([^/ ]+)) \\(" AND CMAKE_MATCH_2 STREQUAL library)
        set(path ${CMAKE_MATCH_1})  # the dynamic loader, named by its path
      endif()
    endforeach()
    if(NOT path)
      message(FATAL_ERROR "${program}: ldd does not find ${library}")
    endif()
    # With /lib merged into /usr/lib, dpkg may know the file under either name.
    string(REGEX REPLACE "^/usr/lib/" "/lib/" other "${path}")
    if(other STREQUAL path)
      string(REGEX REPLACE "^/lib/" "/usr/lib/" other "${path}")
    endif()
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE rc
      ERROR_QUIET)
    if(NOT rc EQUAL 0)
      execute_process(COMMAND dpkg-query -S ${other} OUTPUT_VARIABLE owner RESULT_VARIABLE rc
        ERROR_QUIET)
    endif()
    string(REGEX MATCH "^[^:]+" package "${owner}")
    if(NOT rc EQUAL 0 OR NOT package)
      message(FATAL_ERROR "${program}: no Debian package holds ${path}")
    endif()
    if(NOT package IN_LIST depended)
      message(FATAL_ERROR "${program} needs ${library} from ${package}, which the package "
                          "does not depend on:\n${depends}")
    endif()
  endforeach()
endforeach()
